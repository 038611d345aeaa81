// Concurrent starts and stops of the process context are counted once each.
#include <KivFactory.h>
#include <KivProcess.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "support/LogCapture.h"

namespace {

// The threads spin on the flag until all have been created, so their steps overlap as much as
// possible. The joins come before the return because the lambdas hold references to the flag and
// the parameter.
void inParallel(int n, void (*step)()) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      step();
    });
  go.store(true);
  for (std::thread &t : threads) t.join();
}

TEST(ProcessContextThreads, ConcurrentInitsAndDestroysCountOnce) {
  KivGlobalsInit();
  KivFactory::init();
  LogCapture capture;
  inParallel(8, &KivProcess::init);
  // If two starts read the same count, a number would appear twice and #8 would be missing.
  EXPECT_EQ(capture.count("Initializating KivProcess, invocation #1, for current process"), 1);
  EXPECT_EQ(capture.count("Initializating KivProcess, invocation #8, for current process"), 1);
  inParallel(7, &KivProcess::destroy);
  // Eight starts less seven stops leave a count of 1, so nothing is torn down until the single
  // destroy below.
  EXPECT_EQ(capture.count("Destroying KivProcess"), 0);
  KivProcess::notifyKivDestroy();
  KivProcess::destroy();
  EXPECT_EQ(capture.count("Destroying KivProcess"), 1);
  inParallel(4, &KivProcess::destroy);  // unmatched: logged, nothing else
  EXPECT_EQ(capture.count("KivProcess: destroy without a matching init: ignored"), 4);
  KivFactory::destroy();
  KivGlobalsDestroy();
}

}  // namespace
