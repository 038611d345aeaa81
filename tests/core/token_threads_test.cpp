// Token resolution racing the last release of the object it names.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/KivObjectToken.h"

TEST(TokenThreads, ResolvingRacesTheLastRelease) {
  static std::atomic<int> gone{0};
  // Its destructor takes a while: a long window between the count reaching
  // 0 and the token leaving the table.
  struct Tracked : KivRObject {
    ~Tracked() override {
      for (volatile int i = 0; i < 5000; i = i + 1) {
      }
      gone.fetch_add(1);
    }
  };
  gone = 0;
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    KivObject *h = new KivObject(new Tracked);
    uint32_t token = kivTokenOf(*h);
    ASSERT_NE(token, 0u);
    std::atomic<bool> resolving{false};
    std::thread resolver([&] {
      // Each resolved handle keeps the object alive; once the last release
      // has begun the token resolves to nothing.
      for (;;) {
        KivObject back = kivTokenObject(token);
        if (back == 0) break;
        resolving.store(true, std::memory_order_release);
      }
    });
    while (!resolving.load(std::memory_order_acquire)) std::this_thread::yield();
    delete h;
    resolver.join();
    ASSERT_EQ(gone.load(), round + 1);
    EXPECT_TRUE(kivTokenObject(token) == 0);
  }
}
