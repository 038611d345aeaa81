// The checking heap shared by several threads.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "memory/_KivMM.h"
#include "memory/_KivMemoryTest.h"
#include "native/_KivThread.h"
#include "own_registry.h"
#include "support/LogCapture.h"

namespace {

// The checking mode is chosen before kivMemInit and dropped only after QdmmClose, so the heap
// opens and closes under one setting.
class CheckingHeapThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    useOwnRegistry();
    kivMemSetChecking(1);
    ASSERT_EQ(kivMemInit(), 0);
  }
  void TearDown() override {
    QdmmClose(__FILE__, __LINE__);
    kivMemSetChecking(0);
  }
  static uint32_t live() {
    KivMemHeapState s{};
    kivMemGetHeapState(&s);
    return s.live;
  }
  LogCapture log;
};

// Each thread works on its own blocks and on blocks handed over by others.
TEST_F(CheckingHeapThreads, ConcurrentUseLeavesNoDamage) {
  for (int guard = 0; guard <= 1; ++guard) {
    SCOPED_TRACE(guard ? "guard on" : "guard off");
    // The second argument is inverted: the "guard off" round passes 1 and the "guard on" round
    // passes 0.
    kivMemSetGuard(16, guard ? 0 : 1, 0, 0);
    KivMemHandle shared = 0;
    char *p = nullptr;
    ASSERT_EQ(_KivMMAllocLocked(64, &shared, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__),
              0);
    std::strcpy(p, "shared block");
    ASSERT_EQ(_KivMMUnlock(shared, __FILE__, __LINE__), 0);

    std::vector<std::thread> threads;
    // One counter per thread, sized before the first thread starts, so workers write to separate
    // elements and need no lock.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
      // t is captured by value because the loop goes on changing it; failures can be a reference
      // because the joins below come before it goes away.
      threads.emplace_back([t, shared, &failures] {
        for (int i = 0; i < 500; ++i) {
          // Sizes run from 1 to 700, never zero. For t = 2 and i = 30 the sum is 772, the
          // remainder 72 and the size 73.
          size_t size = 1 + (size_t)((t * 131 + i * 17) % 700);
          KivMemHandle h = 0;
          if (_KivMMAlloc(size, &h, 1, __FILE__, __LINE__) != 0) {
            ++failures[t];
            continue;
          }
          unsigned char *q = nullptr;
          if (_KivMMLock(h, reinterpret_cast<void **>(&q), __FILE__, __LINE__) != 0) ++failures[t];
          std::memset(q, t + 1, size);
          _KivMMUnlock(h, __FILE__, __LINE__);
          if (_KivMMRealloc(size + 32, &h, __FILE__, __LINE__) != 0) ++failures[t];
          // Duplicating after the realloc lets one check cover both: the first and last of the
          // original bytes must still be t + 1. The 32 added bytes hold no known value and are not
          // compared.
          KivMemHandle copy = kivMMDupDirect(h);
          unsigned char *c = static_cast<unsigned char *>(kivMMLockDirect(copy));
          if (!c || c[0] != t + 1 || c[size - 1] != t + 1) ++failures[t];
          kivMMFreeDirect(copy);
          if (_KivMMFree(h, __FILE__, __LINE__) != 0) ++failures[t];
          // Locks of one block by several threads only count.
          char *s = nullptr;
          if (_KivMMLock(shared, reinterpret_cast<void **>(&s), __FILE__, __LINE__) != 0 ||
              std::strcmp(s, "shared block") != 0)
            ++failures[t];
          _KivMMUnlock(shared, __FILE__, __LINE__);
        }
      });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(failures[t], 0) << t;
    EXPECT_EQ(_KivMMFree(shared, __FILE__, __LINE__), 0);
    EXPECT_EQ(live(), 0u);
    EXPECT_FALSE(log.contains("Problem :"));
  }
}

void quickRoutine(KivThreadHandle, uintptr_t, uintptr_t, uintptr_t) {}

TEST_F(CheckingHeapThreads, ThreadBlocksLiveInTheCheckingHeap) {
  uint32_t before = live();
  KivThreadHandle t = 0;
  ASSERT_EQ(_KivThreadCreate(&t, KIV_THREAD_FLAG_AUTO_DESTROY, "flag 8", quickRoutine, nullptr, 0,
                             0, 0, 0),
            0);
  // The count is taken only once the threads are idle, since a running one may still hold its
  // block.
  ASSERT_TRUE(kivThreadWaitIdle(5000));
  EXPECT_EQ(live(), before);

  KivThreadHandle kept = 0;
  ASSERT_EQ(_KivThreadCreate(&kept, 0, "kept", quickRoutine, nullptr, 0, 0, 0, 0), 0);
  ASSERT_TRUE(kivThreadWaitIdle(5000));
  // Without the auto-destroy flag the finished thread's block stays until _KivThreadDestroy, hence
  // one more than before.
  EXPECT_EQ(live(), before + 1);
  EXPECT_EQ(_KivThreadDestroy(&kept), 0);
  EXPECT_EQ(live(), before);
  EXPECT_FALSE(log.contains("Problem :"));
}

}  // namespace
