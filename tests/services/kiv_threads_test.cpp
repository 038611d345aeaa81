// Kiv from several threads: concurrent starts and stops, and a library
// thread that calls init or destroy while the last destroy stops it.
#include <Kiv.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivProcessUpper.h"
#include "core/KivSlots.h"
#include "native/_KivThread.h"
#include "support/LogCapture.h"
#include "threads/_KivWork.h"

namespace {

TEST(KivThreads, ConcurrentStartsAndStops) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::atomic<int> unready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&unready] {
      for (int i = 0; i < kRounds; ++i) {
        Kiv::init(0, 0);
        // Whichever init was first, the library is whole once init returns.
        if (KivFactory::getObjectStatic(kivClassFilter, 0).getRealObj() == nullptr ||
            KivProcess::nameToTag(KivString("ActionId")) != 0x409E9)
          unready.fetch_add(1);
        Kiv::destroy();
      }
      KivGlobalThreadExit();
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(unready.load(), 0);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotKivCount), 0u);
  LogCapture log;
  Kiv::init(0, 0);
  EXPECT_TRUE(log.contains("Initializating KIV, invocation #1, for current process"));
  Kiv::destroy();
}

// Waits until shut-down has begun (bounded), then calls init and destroy.
struct LateCall : _KivWork {
  std::atomic<int> *started;
  std::atomic<int> *returned;
  void execute() override {
    started->store(1);
    for (int i = 0; i < 20000 && !kivProcessShuttingDown(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Kiv::init(0, 0);
    Kiv::destroy();
    returned->store(1);
    delete this;
  }
};

TEST(KivThreads, LibraryThreadCallingDuringTheLastDestroyReturnsAtOnce) {
  Kiv::init(0, 0);
  std::atomic<int> started{0};
  std::atomic<int> returned{0};
  LateCall *work = new LateCall();
  work->started = &started;
  work->returned = &returned;
  ASSERT_EQ(KivProcess::setWork(work), 1);
  for (int i = 0; i < 20000 && started.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(started.load(), 1);

  LogCapture log;
  Kiv::destroy();  // the last: joins the worker while it calls init
  EXPECT_EQ(returned.load(), 1);
  EXPECT_TRUE(
      log.contains("Kiv::init called by a library thread while the library stops: ignored"));
  EXPECT_TRUE(
      log.contains("Kiv::destroy called by a library thread while the library stops: ignored"));
  EXPECT_EQ(log.count("Initializating KIV, invocation"), 0);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotKivCount), 0u);
}

}  // namespace
