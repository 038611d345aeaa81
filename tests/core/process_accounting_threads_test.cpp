// Instance accounting across threads: objects made on one thread and
// dropped on another, and many threads counting at once.
#include <KivObject.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivInstanceHooks.h"
#include "memory/KivMemoryOptions.h"
#include "support/LogCapture.h"

namespace {

class AccountingThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    kivMemSetOption(KIV_MEM_OPTION_KIV, KIV_MEM_DIAG_COUNT);
    KivDebuggerInit();
  }
  void TearDown() override {
    kivMemClearOptions();
    KivGlobalsDestroy();
  }
  static int reportedLines() {
    LogCapture capture;
    KivDebuggerDestroy();
    return capture.count("not freed");
  }
};

TEST_F(AccountingThreads, MadeOnOneThreadDroppedOnAnotherFirst) {
  KivObject *handle = nullptr;
  KivRObject *object = nullptr;
  std::thread a([&] {
    object = new KivRObject();
    object->addRef();
    handle = new KivObject(object);
  });
  a.join();
  // Still pending on a's record until a exits; a has exited, so they were
  // counted as created then. Drop them on b.
  std::thread b([&] {
    delete handle;
    object->release();
  });
  b.join();
  EXPECT_EQ(reportedLines(), 0);
}

TEST_F(AccountingThreads, DroppedOnAnotherThreadWhileStillPending) {
  std::atomic<int> step{0};
  KivRObject *object = nullptr;
  std::thread a([&] {
    object = new KivRObject();  // pending on a while a lives
    object->addRef();
    step.store(1);
    while (step.load() != 2) std::this_thread::yield();
  });
  while (step.load() != 1) std::this_thread::yield();
  std::thread b([&] { object->release(); });
  b.join();
  step.store(2);
  a.join();
  EXPECT_EQ(reportedLines(), 0);
}

TEST_F(AccountingThreads, ManyThreadsBalance) {
  std::vector<std::thread> threads;
  std::vector<KivRObject *> shared(8, nullptr);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&shared, t] {
      for (int i = 0; i < 2000; ++i) {
        KivObject h(new KivRObject());
        KivObject copy(h);
      }
      shared[t] = new KivRObject();
      shared[t]->addRef();
    });
  }
  for (std::thread &t : threads) t.join();
  // Each thread's last object, dropped by another thread.
  std::thread dropper([&] {
    for (KivRObject *o : shared) o->release();
  });
  dropper.join();
  EXPECT_EQ(reportedLines(), 0);
}

}  // namespace
