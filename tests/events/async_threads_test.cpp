// Asynchronous publishing: the copy that a worker publishes, and the copy
// that shut-down drops. Test workers loop on the worker queue.
#include <KivArray.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivWorkerThread.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "events/EventTest.h"
#include "native/_KivThread.h"
#include "threads/_KivWork.h"

namespace {

// Registered in SetUp() as what the pool's threads run. Being an ordinary runnable, it ends only
// by the stop command; it has no other way out of its loop.
class TestWorker : public KivRRunnable {
 public:
  KivObject createAnother() override { return KivObject(new TestWorker()); }
  int run() override {
    // The stop command is tested between items, so a worker inside execute() notices it only after
    // that item returns. A null from getWork() just leads back to this test.
    while ((KivProcess::getCurrThread().getCommand() & KIV_THREAD_CMD_STOP) == 0)
      if (_KivWork *w = KivProcess::getWork()) w->execute();
    return 1;
  }
};

// A work item that holds its worker until the gate opens.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  // Counts the items that have entered execute() and never goes down. Since an item keeps its
  // worker until the gate opens, busy == workers means that no worker is free.
  int busy = 0;
};

class GateWork : public _KivWork {
 public:
  explicit GateWork(Gate *gate) : gate_(gate) {}
  void execute() override {
    std::unique_lock<std::mutex> g(gate_->mutex);
    ++gate_->busy;
    gate_->cv.notify_all();
    // Waiting gives up the mutex, which lets the other workers come in and count themselves. The
    // predicate covers a gate that was opened before the wait began.
    gate_->cv.wait(g, [this] { return gate_->open; });
    g.unlock();
    // The item frees itself, so it must come from new and nothing may touch it after execute().
    // The gate is only borrowed and has to outlive the item.
    delete this;
  }

 private:
  Gate *gate_;
};

class AsyncPublish : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    KivFactory::registerInternalClass(kivClassWorkerThread, new KivWorkerThread(),
                                      new TestWorker());
  }
  void TearDown() override {
    EventTest::TearDown();
    KivFactory::unregisterClass(kivClassWorkerThread);
  }
  // Waits (bounded) until the dispatcher has n records.
  bool waitFor(size_t n) {
    // Gives up after 5000 rounds of at least 1 ms, so about five seconds or more. The lock is
    // dropped before each sleep, or the worker could not add its record.
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> g(log.mutex);
        if (log.records.size() >= n) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

TEST_F(AsyncPublish, AWorkerPublishesADeepCopy) {
  KivDOMElement o = element("O");
  o.set(KivString("V"), 1L);
  KivEvent e(0x40073L, o);
  // Termination and the owner state are set only to show that the copy starts afresh: it reads
  // terminated 0 and calls as a subscriber.
  e.terminatedBy(1);
  e.setCallingOwner();
  KivEvent copy = kivEventAsyncCopy(e);
  EXPECT_NE(copy, e);
  EXPECT_EQ(copy.getActionID(), 0x40073);
  EXPECT_EQ(copy.terminated(), 0);
  EXPECT_EQ(copy.callingSubscriber(), 1);
  EXPECT_NE(copy.getEventObject(), o);

  e.asyncPublish();
  // The record must still show 1 after this change, so asyncPublish() has to take its copy before
  // it returns and not leave that to the worker.
  o.set(KivString("V"), 2L);
  ASSERT_TRUE(waitFor(1));
  std::lock_guard<std::mutex> g(log.mutex);
  PublishRecord const &r = log.records[0];
  EXPECT_EQ(r.action, 0x40073);
  EXPECT_NE(r.thread, std::this_thread::get_id());
  ASSERT_NE(r.object.getRealObj(), nullptr);
  EXPECT_NE(r.object, o);
  EXPECT_EQ(r.object.get(KivString("V")).getInteger(), 1) << "later changes stay behind";
}

TEST_F(AsyncPublish, TheCopyKeepsTheValidationRequest) {
  KivEvent e(12L);
  e.setValidate();
  e.setValid();
  e.handledBy(1);
  KivEvent copy = kivEventAsyncCopy(e);
  EXPECT_EQ(copy.isValidate(), 1);
  EXPECT_EQ(copy.isValid(), 1);
  EXPECT_EQ(copy.handled(), 0);
}

TEST_F(AsyncPublish, TheCopyCarriesTheEventsOwnChildrenAndParameters) {
  KivEvent e(12L);
  e.appendChild(element("Own"));
  e.setResponse(element("R"));
  KivEvent copy = kivEventAsyncCopy(e);
  EXPECT_EQ(text(copy.getFirstChild().getNodeName()), "Own");
  EXPECT_NE(copy.getFirstChild(), e.getFirstChild());
  EXPECT_EQ(text(copy.getResponse().getNodeName()), "R");
  EXPECT_NE(copy.getResponse(), e.getResponse());
}

TEST_F(AsyncPublish, AfterShutDownBeganNothingIsQueuedAndTheDropIsCounted) {
  long const action = 0x7A5C1;
  KivProcess::getWorkerThreads();
  KivProcess::notifyKivDestroy();
  // The count is kept per action and compared as a difference, so drops counted earlier do not
  // matter.
  long const before = kivEventDroppedCount(action);
  KivEvent e(action);
  e.asyncPublish();
  EXPECT_EQ(kivEventDroppedCount(action), before + 1);
  EXPECT_EQ(kivEventDroppedCount(action + 1), 0);
  std::lock_guard<std::mutex> g(log.mutex);
  EXPECT_TRUE(log.records.empty());
}

TEST_F(AsyncPublish, ACopyThatShutDownFreesUnrunIsCounted) {
  long const action = 0x7A5C3;
  long const before = kivEventDroppedCount(action);
  Gate gate;
  int const workers = static_cast<int>(KivProcess::getWorkerThreads().size());
  ASSERT_GT(workers, 0);
  for (int i = 0; i < workers; ++i) ASSERT_EQ(KivProcess::setWork(new GateWork(&gate)), 1);
  {
    std::unique_lock<std::mutex> g(gate.mutex);
    // Until every worker is held, a free one could take the event published next and deliver it,
    // and nothing would be left in the queue to drop.
    gate.cv.wait(g, [&] { return gate.busy == workers; });
  }
  KivEvent(action).asyncPublish();
  EXPECT_EQ(kivEventDroppedCount(action), before) << "queued";
  // The gate is opened from a second thread because this one is inside notifyKivDestroy() by then.
  // The 50 ms let shut-down begin while the copy is still queued behind the held workers.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> g(gate.mutex);
    gate.open = true;
    gate.cv.notify_all();
  });
  KivProcess::notifyKivDestroy();
  opener.join();
  EXPECT_EQ(kivEventDroppedCount(action), before + 1);
  std::lock_guard<std::mutex> g(log.mutex);
  EXPECT_TRUE(log.records.empty()) << "never published";
}

}  // namespace
