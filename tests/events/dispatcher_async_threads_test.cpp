// Asynchronous delivery: copies handed to the worker pool, waiting for them,
// and what shut-down drops.
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "events/DispatcherTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"

namespace {

// A gate that handlers wait at until it opens.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  // Counts arrivals and is never lowered, so waitFor(1) stays true even after the handler has gone
  // through.
  int waiting = 0;
  // Once open, the gate stays open: later callers are counted and go straight through, which a run
  // with many queued events relies on.
  void pass() {
    std::unique_lock<std::mutex> g(mutex);
    ++waiting;
    cv.notify_all();
    cv.wait(g, [this] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> g(mutex);
    open = true;
    cv.notify_all();
  }
  bool waitFor(int n) {
    std::unique_lock<std::mutex> g(mutex);
    // The predicate is tested before sleeping, so an arrival ahead of this call is not missed.
    // After 30 seconds the answer is false, and the test fails instead of hanging.
    return cv.wait_for(g, std::chrono::seconds(30), [&] { return waiting >= n; });
  }
};

class Asynchronous : public DispatcherTest {
 protected:
  // S subscribed to action with mode="Asynchronous"; the list's marker and
  // owner records are made plain first.
  KivObject subscribeAsync(char const *action, Recorder **real) {
    KivObject none;
    dispatcher.subscribe(none, tag(action));
    KivObject s = recorder("S", false, real);
    KivDOMElement holder = element("Events");
    KivDOMElement e = element(action);
    e.setAttribute(KivString("mode"), KivString("Asynchronous"));
    holder.appendChild(e);
    dispatcher.subscribe(s, holder);
    return s;
  }
};

TEST_F(Asynchronous, AWorkerGetsACopyWhileThePublisherGoesOn) {
  Recorder *real;
  KivObject s = subscribeAsync("A", &real);
  Gate gate;
  std::string threadName;
  // Runs on a worker and writes to a local of the test, which is why threadName and the journal
  // are read only after waitAsyncIdle() has answered 1.
  real->then = [&](KivEvent &) {
    threadName = text(KivProcess::getCurrThread().getThreadName());
    gate.pass();
  };
  KivDOMElement o = element("O");
  o.set(KivString("V"), 1L);
  KivEvent e(tag("A"), o);
  e.setValidate();
  // The gate is released further down on this same thread, so a delivery made directly inside
  // publish() would never get past this line.
  e.publish();  // returns while the handler waits at the gate
  ASSERT_TRUE(gate.waitFor(1));
  gate.release();
  ASSERT_EQ(KivDispatcher::waitAsyncIdle(30000), 1);
  auto got = journal.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(threadName, "Worker");
  EXPECT_NE(got[0].thread, std::this_thread::get_id());
  EXPECT_NE(got[0].event, e) << "a copy";
  EXPECT_NE(got[0].event.getEventObject(), o) << "of the object too";
  EXPECT_EQ(got[0].event.getEventObject().get(KivString("V")).getInteger(), 1);
  EXPECT_EQ(got[0].event.isValidate(), 1);
  EXPECT_EQ(got[0].subscriber, 1);

  journal.clear();
  // The handler may be changed here because the idle wait has ended: no worker can still be
  // running it.
  real->then = nullptr;
  e.publish();
  e.publish();
  ASSERT_EQ(KivDispatcher::waitAsyncIdle(30000), 1);
  got = journal.take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].event, got[1].event) << "a copy per publish";
}

TEST_F(Asynchronous, BothFlagsMeanAsynchronous) {
  KivObject none;
  dispatcher.subscribe(none, tag("A"));
  KivObject s = recorder("S");
  KivDOMElement holder = element("Events");
  KivDOMElement e = element("A");
  e.setAttribute(KivString("mode"), KivString("Asynchronous"));
  // With guaranteed alone the event would go to a file; together with the asynchronous mode, the
  // worker's delivery takes precedence.
  e.setAttribute(KivString("guaranteed"), KivString("true"));
  holder.appendChild(e);
  dispatcher.subscribe(s, holder);
  KivEvent(tag("A")).publish();
  ASSERT_EQ(KivDispatcher::waitAsyncIdle(30000), 1);
  auto got = journal.take();
  ASSERT_EQ(got.size(), 1u) << "delivered, no file instead";
  EXPECT_NE(got[0].thread, std::this_thread::get_id());
}

TEST_F(Asynchronous, WaitingEndsWhenNothingIsQueuedOrRunning) {
  EXPECT_EQ(KivDispatcher::waitAsyncIdle(0), 1) << "idle";
  Recorder *real;
  KivObject s = subscribeAsync("A", &real);
  Gate gate;
  real->then = [&](KivEvent &) { gate.pass(); };
  KivEvent(tag("A")).publish();
  ASSERT_TRUE(gate.waitFor(1));
  // The handler is still held at the gate, so a limited wait runs out and answers 0. An event that
  // is running counts as not idle, just like a queued one.
  EXPECT_EQ(KivDispatcher::waitAsyncIdle(20), 0) << "one running";
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.release();
  });
  // A negative limit waits until the work is done: the call outlasts the opener's 20 ms and
  // answers 1. The release must come from another thread, since this one is blocked here.
  EXPECT_EQ(KivDispatcher::waitAsyncIdle(-1), 1);
  opener.join();
}

TEST_F(Asynchronous, ShutDownDropsWhatIsQueuedAndTheLastDestroyLogsIt) {
  Recorder *real;
  KivObject s = subscribeAsync("Queued", &real);
  Gate gate;
  std::atomic<int> delivered{0};
  real->then = [&](KivEvent &) {
    gate.pass();
    delivered.fetch_add(1);
  };
  // Recording is off for the mass of events; the handler's own atomic counter takes over the
  // counting.
  gJournal = nullptr;
  long const before = kivDispatcherDroppedCount(tag("Queued"));
  // Each worker that takes an event stops at the closed gate, so the rest pile up in the queue and
  // shut-down has something to drop.
  for (int i = 0; i < 1000; ++i) KivEvent(tag("Queued")).publish();
  ASSERT_TRUE(gate.waitFor(1));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.release();
  });
  KivProcess::notifyKivDestroy();
  opener.join();
  long const dropped = kivDispatcherDroppedCount(tag("Queued")) - before;
  EXPECT_GT(dropped, 0);
  // How many get through depends on the pool and on timing, but the sum does not: with 8
  // delivered, 992 must have been counted as dropped. A lost or doubly counted event breaks it.
  EXPECT_EQ(delivered.load() + dropped, 1000);
  EXPECT_EQ(KivDispatcher::waitAsyncIdle(0), 1) << "nothing left";

  // Capturing has to start before destroy(), which writes the line about the dropped events.
  LogCapture log;
  dispatcher = KivDispatcher();
  KivDispatcher::destroy();
  EXPECT_EQ(log.count("KivDispatcher: " + std::to_string(dropped) +
                      " asynchronous event(s) of Queued dropped"),
            1);
  // Makes up for the destroy() above, so that the fixture's tear-down does not run without a
  // dispatcher.
  KivDispatcher::init();
  gJournal = &journal;
}

}  // namespace
