// Many publishers on one action with a direct and an asynchronous
// subscriber, while another thread keeps subscribing and unsubscribing a
// third: every delivery arrives, nothing is dropped, no subscriber is called
// after its end, and the checking heap finds nothing.
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "events/DispatcherTest.h"
#include "memory/_KivMemoryTest.h"
#include "support/LogCapture.h"

namespace {

constexpr int kPublishers = 16;
// With 16 publishers this makes 16 * 100000 = 1,600,000 deliveries expected for each of the two
// steady subscribers.
constexpr int kPerPublisher = 100000;

class Counter : public KivRObject {
 public:
  explicit Counter(std::atomic<long> *count) : count_(count) {}
  KivObject createAnother() override { return KivObject(new Counter(count_)); }
  // Relaxed order is enough, because nothing else is read on the strength of this number; the
  // total is looked at only after all deliveries have ended. The counter is borrowed and must
  // outlive the object.
  void eventHandler(KivEvent &) override { count_->fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<long> *count_;
};

// The subscriber that comes and goes: a call after its end is counted.
class Transient : public KivRObject {
 public:
  enum : uint32_t { kAlive = 0x5AFE5AFE, kDead = 0xDEADDEAD };
  Transient(std::atomic<long> *calls, std::atomic<long> *late)
      : state_(kAlive), calls_(calls), late_(late) {}
  // Leaves a mark in the object's memory that a handler call coming after the end can recognise.
  ~Transient() override { state_.store(kDead); }
  KivObject createAnother() override { return KivObject(new Transient(calls_, late_)); }
  void eventHandler(KivEvent &) override {
    // Anything other than kAlive counts as late, so memory that was overwritten after the object's
    // end is noticed as well as the kDead mark.
    if (state_.load() != kAlive) late_->fetch_add(1);
    calls_->fetch_add(1, std::memory_order_relaxed);
  }

 private:
  std::atomic<uint32_t> state_;
  std::atomic<long> *calls_;
  std::atomic<long> *late_;
};

class DispatcherStress : public DispatcherTest {
 protected:
  void SetUp() override {
    // Before the first memory handle of the process.
    kivMemSetChecking(1);
    ASSERT_EQ(kivMemInit(), 0);
    DispatcherTest::SetUp();
  }
  void TearDown() override {
    DispatcherTest::TearDown();
    QdmmClose(__FILE__, __LINE__);
    kivMemSetChecking(0);
    // Searched last, so that whatever the fixture's tear-down and the closing of the heap report
    // is already in the log.
    EXPECT_FALSE(log.contains("Problem :")) << "the checking heap's report";
  }
  // As a member it captures from before SetUp() until after TearDown(), which the check at the end
  // of TearDown() needs.
  LogCapture log;
};

TEST_F(DispatcherStress, ConcurrentPublishesAndSubscriptionChanges) {
  std::atomic<long> direct{0}, async{0}, transientCalls{0}, late{0};
  KivObject d(static_cast<KivBridgeToObject *>(new Counter(&direct)));
  KivObject a(static_cast<KivBridgeToObject *>(new Counter(&async)));
  long const action = tag("Stress");
  dispatcher.subscribe(d, action);
  KivDOMElement holder = element("Events");
  KivDOMElement e = element("Stress");
  e.setAttribute(KivString("mode"), KivString("Asynchronous"));
  holder.appendChild(e);
  dispatcher.subscribe(a, holder);

  auto started = std::chrono::steady_clock::now();
  // Starts at the full number and not at zero: the churn thread runs before the first publisher
  // exists and would otherwise leave its loop at once.
  std::atomic<int> running{kPublishers};
  std::atomic<long> changes{0};
  std::thread churn([&] {
    KivDispatcher disp = KivProcess::getDispatcher();
    while (running.load() > 0) {
      // A new object each round. The handle ends with the round, so after unsubscribe() only a
      // delivery still under way could keep the object alive, and that is the case under test.
      KivObject t(static_cast<KivBridgeToObject *>(new Transient(&transientCalls, &late)));
      disp.subscribe(t, action);
      // Gives the publishers a chance to meet the subscriber while it is in the list.
      std::this_thread::yield();
      disp.unsubscribe(t, action);
      changes.fetch_add(1, std::memory_order_relaxed);
    }
  });
  std::vector<std::thread> publishers;
  for (int p = 0; p < kPublishers; ++p)
    publishers.emplace_back([&] {
      // Each publisher has an event of its own and uses it for all its publishes, so no event is
      // shared between threads.
      KivEvent ev(action);
      for (int i = 0; i < kPerPublisher; ++i) ev.publish();
      running.fetch_sub(1);
    });
  for (auto &t : publishers) t.join();
  churn.join();
  auto published = std::chrono::steady_clock::now();
  // The joined publishers have only queued their copies. The asynchronous total is final once the
  // workers have finished too.
  ASSERT_EQ(KivDispatcher::waitAsyncIdle(600000), 1);
  auto idle = std::chrono::steady_clock::now();

  long const total = static_cast<long>(kPublishers) * kPerPublisher;
  EXPECT_EQ(direct.load(), total);
  EXPECT_EQ(async.load(), total);
  EXPECT_EQ(kivDispatcherDroppedCount(action), 0);
  EXPECT_EQ(late.load(), 0) << "a handler ran on a subscriber after its end";
  // Guards against an empty success: without a single change, the check for late calls would prove
  // nothing. The number of transient calls depends on timing and is only printed.
  EXPECT_GT(changes.load(), 0);
  auto ms = [](auto d) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  std::printf(
      "publishing %ld ms, asynchronous deliveries done after %ld ms more; %ld changes, "
      "%ld transient calls\n",
      ms(published - started), ms(idle - published), changes.load(), transientCalls.load());
}

}  // namespace
