// Dates shared between threads: after, before and compareTo take the date's
// lock, so a change made under that lock is never seen half done.
#include <KivDate.h>
#include <KivFactory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "datetime/KivDateInternals.h"
#include "support/DOMTest.h"

namespace {

class DateThreads : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivDateClassesRegister();
  }
};

constexpr int kReaders = 3;
constexpr int kRounds = 2000;

}  // namespace

TEST_F(DateThreads, ComparisonsSeeWholeChangesMadeUnderTheLock) {
  KivDate shared(KivFactory::getObjectStatic(kivClassDate, 0L));
  KivDate early(KivFactory::getObjectStatic(kivClassDate, 0L));
  ASSERT_NE(shared.getRealObj(), nullptr);
  early.setTime(KivString("2032-09-14T10:05:00Z"));
  shared.setTime(KivString("2032-09-14T10:05:00Z"));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};

  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      while (!done.load(std::memory_order_acquire)) {
        // shared is always early or later; a cleared record (year 0) in
        // between would make early the later one.
        if (shared.compareTo(early) > 0) torn.fetch_add(1);
        if (shared.before(early) != 0) torn.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < kRounds; ++i) {
    shared.lock();
    if (i % 2 == 0)
      shared.setTime(KivString("2032-09-15T10:05:00.250+02:00"));
    else
      shared.setSeconds(early.getSeconds());
    shared.unlock();
  }
  done.store(true, std::memory_order_release);
  for (std::thread &r : readers) r.join();
  EXPECT_EQ(torn.load(), 0);
}
