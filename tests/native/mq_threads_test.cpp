// In-process queues used from several threads.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "native/_KivIPC.h"

namespace {

// Exercises in-process queues under real concurrency. One test streams numbered messages from a
// producer to a consumer and checks order, length and content; the other lets threads open, use
// and close a queue while its creator closes it. Full and empty queues are reported at once rather
// than waited for, so the threads yield and retry.
TEST(MessageQueueThreads, ProducerAndConsumerKeepOrder) {
  KivIPCHandle creator = 0, opener = 0;
  uintptr_t d = 0;
  ASSERT_EQ(_KivIPCCreate(1, 1, 1, 1, 512, -1, nullptr, 0, &d, &creator), 0);
  ASSERT_EQ(_KivIPCOpen(d, 1, -1, nullptr, nullptr, &opener, nullptr, nullptr, nullptr, nullptr),
            0);
  constexpr uint32_t kCount = 20000;
  std::thread producer([&] {
    for (uint32_t i = 0; i < kCount; ++i) {
      uint32_t body[8];
      // The words of a body all carry the message number, so a torn or mixed copy shows up as a
      // wrong word.
      for (uint32_t &w : body) w = i;
      uint32_t id = 0;
      long code;
      // Bodies run from 4 to 32 bytes, so messages keep landing at different places in the ring.
      while ((code = _KivIPCSend(&creator, 0, 0, body, 4 * (1 + i % 8), nullptr, &id, -1)) ==
             KIV_IPC_FULL)
        sched_yield();
      ASSERT_EQ(code, 0);
    }
  });
  uint32_t expected = 0;
  while (expected < kCount) {
    uint32_t body[8], count = 0, id = 0;
    long code = _KivIPCReceive(&opener, 0, 0, body, sizeof body, &count, nullptr, &id, -1);
    if (code == KIV_IPC_EMPTY) {
      sched_yield();
      continue;
    }
    ASSERT_EQ(code, 0);
    ASSERT_EQ(count, 4 * (1 + expected % 8));
    // The queue numbers messages from 1, while the loop counts from 0.
    ASSERT_EQ(id, expected + 1);
    for (uint32_t k = 0; k < count / 4; ++k) ASSERT_EQ(body[k], expected);
    ++expected;
  }
  producer.join();
  EXPECT_EQ(_KivIPCClose(&opener, -1), 0);
  EXPECT_EQ(_KivIPCClose(&creator, -1), 0);
}

TEST(MessageQueueThreads, OpensRaceTheCreatorsClose) {
  for (int round = 0; round < 20; ++round) {
    KivIPCHandle creator = 0;
    uintptr_t d = 0;
    ASSERT_EQ(_KivIPCCreate(1, 0, 1, 1, 64, -1, nullptr, 0, &d, &creator), 0);
    std::atomic<bool> go{false};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        // Holds the threads until all four exist, so that their opens overlap.
        while (!go.load()) {
        }
        for (int i = 0; i < 200; ++i) {
          KivIPCHandle h = 0;
          long code =
              _KivIPCOpen(d, 1, -1, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr);
          // Once the creator has closed, the descriptor stays invalid, so trying again is useless.
          if (code == KIV_IPC_LOCK_FAILED) break;  // the creator has gone
          ASSERT_EQ(code, 0);
          opened.fetch_add(1);
          long sent = _KivIPCSend(&h, 0, 0, "x", 1, nullptr, nullptr, -1);
          // Nobody receives here, so the 64-byte ring may fill up; that is a valid outcome.
          ASSERT_TRUE(sent == 0 || sent == KIV_IPC_FULL) << sent;
          ASSERT_EQ(_KivIPCClose(&h, -1), 0);
        }
      });
    }
    go.store(true);
    while (opened.load() < 10 * round) sched_yield();
    // The close comes a little later each round, after 0 opens in round 0 and at least 190 in
    // round 19. The threads can make 800, so the wait before it can end.
    ASSERT_EQ(_KivIPCClose(&creator, -1), 0);
    for (std::thread &t : threads) t.join();
  }
}

}  // namespace
