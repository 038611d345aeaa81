// The worker pool with its own worker class: the run loop and its commands,
// the handler's passes and error stack, the pool commands (dispatch and
// eventHandler), the timed take from the queue and the stop at shut-down.
#include <KivArray.h>
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivReaderThread.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivWorkerThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "core/KivObjectToken.h"
#include "core/KivProcessUpper.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "native/_KivThread.h"
#include "support/DOMTest.h"
#include "support/LogCapture.h"
#include "threads/KivRThread.h"
#include "threads/KivRWorkerThread.h"
#include "threads/_KivWork.h"
#include "xml/KivProcessValues.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Waits (bounded, generously) for a condition; whether it came.
bool waitUntil(std::function<bool()> const &condition, int seconds = 10) {
  // The steady clock does not jump when the system time is set. The condition is tried before the
  // deadline, so it is checked at least once.
  Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A work item that runs a function on the worker and notes which thread ran it.
struct Runs {
  std::mutex mutex;
  // One entry for each finished item, in the order of finishing. An index matches an item's number
  // only when a single worker runs them.
  std::vector<uint64_t> threads;
  size_t count() {
    // Takes the lock itself, so it must not be called by a thread that already holds the mutex.
    std::lock_guard<std::mutex> g(mutex);
    return threads.size();
  }
};

class Item : public _KivWork {
 public:
  Item(Runs *runs, std::function<void()> body = nullptr) : runs_(runs), body_(std::move(body)) {}
  void execute() override {
    // The body runs outside the lock, so slow items do not hold each other up, and before the
    // note, so a counted item has finished its body.
    if (body_) body_();
    uint64_t id = KivProcess::getCurrThread().getThreadID();
    {
      std::lock_guard<std::mutex> g(runs_->mutex);
      runs_->threads.push_back(id);
    }
    delete this;
  }

 private:
  // Not owned: the Runs must live until each of its items has run or was deleted.
  Runs *runs_;
  std::function<void()> body_;
};

// The worker's thread key, once its thread has bound itself.
uint64_t threadIdOf(KivObject const &worker) {
  KivThread thread = KivWorkerThread(worker).getThread();
  uint64_t id = 0;
  // If the thread does not bind itself within ten seconds, the result stays 0.
  waitUntil([&] { return (id = thread.getThreadID()) != 0; });
  return id;
}

long numID(KivDOMElement const &parameters) {
  return parameters.get(static_cast<long>(kivTagNumID)).getInteger();
}

class Workers : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivEventClassesRegister();
    kivListClassesRegister();
    // Registers the real worker class; tests that need another one replace it before the pool is
    // made.
    kivWorkerClassRegister();
    KivProcess::init();
  }
  void TearDown() override {
    // Ends the pool's threads before the process is destroyed. Some tests have already called it,
    // so it must bear a second call.
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    DOMTest::TearDown();
  }
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  // The factory keeps a class's first prototype: a test's own goes in its place.
  void useWorkerClass(KivRObject *prototype) {
    // Must come before the first use of the pool, whose members are made from the prototype
    // registered at that time.
    KivFactory::unregisterClass(kivClassWorkerThread);
    KivFactory::registerInternalClass(kivClassWorkerThread, new KivWorkerThread(), prototype);
  }
  // Has an effect only before the pool exists, because the count is read when the pool is made.
  void configureWorkers(char const *count) {
    KivDOMElement config = element("Configuration");
    kivElementSetChildText(config, KivString("WorkerCount"), KivString(count));
    KivProcess::setConfiguration(KivConfiguration(config));
  }
  // A command holder with one child per command tag, in order.
  KivDOMElement commands(std::initializer_list<long> tags) {
    KivDOMElement holder = element("Action");
    for (long tag : tags) holder.appendChild(doc.createElement(tag));
    return holder;
  }
  // Runs the commands through a worker of the class, as its subscription
  // would.
  void dispatch(std::initializer_list<long> tags, KivDOMElement object, KivDOMElement parameters) {
    KivDOMElement holder = commands(tags);
    KivRWorkerThread *worker = new KivRWorkerThread();
    // Holds the worker for the length of the call. It is not a member of the pool, so it shows in
    // no count or list.
    KivWorkerThread keep(static_cast<KivBridgeToObject *>(worker));
    // The handles name the caller's own elements, so a number that a command writes into the
    // parameters can be read after this returns.
    worker->dispatch(holder, object, parameters);
  }
  KivDOMElement withNumID(long id) {
    KivDOMElement parameters = element("Parameters");
    parameters.set(static_cast<long>(kivTagNumID), id);
    return parameters;
  }
  // Queues n items at once and waits until all ran; the threads they ran on.
  // Each takes a moment, so that waiting workers get their share.
  std::vector<uint64_t> runBatch(int n) {
    // The items point to this local, so the function has to wait for all of them before it
    // returns.
    Runs runs;
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(KivProcess::setWork(new Item(
                    &runs, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); })),
                1);
    EXPECT_TRUE(waitUntil([&] { return runs.count() == static_cast<size_t>(n); }));
    std::lock_guard<std::mutex> g(runs.mutex);
    return runs.threads;
  }
};

TEST_F(Workers, WithoutWorkerCountTenWorkerThreadsRunTheFirstItem) {
  Runs runs;
  ASSERT_EQ(KivProcess::setWork(new Item(&runs)), 1);
  ASSERT_TRUE(waitUntil([&] { return runs.count() == 1; }));
  KivArray workers = KivProcess::getWorkerThreads();
  ASSERT_EQ(workers.size(), 10);
  std::set<uint64_t> ids;
  // Thread IDs are asked for one by one, since each worker binds its thread in its own time. Ten
  // different IDs show that no two members share a thread.
  for (long i = 0; i < workers.size(); ++i) {
    KivThread thread = KivWorkerThread(workers.at(i)).getThread();
    ASSERT_NE(thread.getRealObj(), nullptr) << i;
    EXPECT_EQ(text(thread.getThreadName()), "Worker");
    ids.insert(threadIdOf(workers.at(i)));
  }
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids.count(runs.threads[0]), 1u) << "a pool thread ran it";
}

TEST_F(Workers, AddedWorkerIsNumberedAndListedInPoolOrderBeforeTheListsEntries) {
  KivDOMElement parameters = element("Parameters");
  dispatch({kivTagAddWorkerThread}, KivDOMElement(), parameters);
  KivArray workers = KivProcess::getWorkerThreads();
  // The command makes the default pool of ten first and then adds its own worker at the end.
  ASSERT_EQ(workers.size(), 11);
  // The cast compares the 32 bits of the token, whatever sign the stored number is read back with.
  EXPECT_EQ(static_cast<uint32_t>(numID(parameters)), kivTokenOf(workers.at(10)));
  EXPECT_EQ(text(KivWorkerThread(workers.at(10)).getThread().getThreadName()), "Worker");

  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  ASSERT_NE(list.getRealObj(), nullptr);
  KivDOMElement old = element("Old");
  list.add(old);
  dispatch({kivTagGetThreadList}, list, KivDOMElement());
  // Eleven workers go in front of the entry that was there: they take 0 to 10, and "Old" moves to
  // 11.
  ASSERT_EQ(list.size(), 12);
  for (long i = 0; i < 11; ++i) {
    KivDOMElement entry = list.elementAt(i);
    EXPECT_EQ(static_cast<uint32_t>(numID(entry)), kivTokenOf(workers.at(i))) << i;
  }
  EXPECT_EQ(list.elementAt(11), old);
}

TEST_F(Workers, CommandsOfOneHolderRunInOrder) {
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  KivDOMElement parameters = element("Parameters");
  dispatch({kivTagAddWorkerThread, kivTagGetThreadList, 0x40073L}, list, parameters);
  // Had the list been made before the add, it would hold only ten entries.
  ASSERT_EQ(list.size(), 11) << "the list came after the add";
  EXPECT_EQ(numID(list.elementAt(10)), numID(parameters));
}

TEST_F(Workers, ThreadListOnAnythingButAListAddsNothing) {
  // Makes the pool before the capture starts, so that only the two commands could log anything.
  KivProcess::getWorkerThreads();
  KivDOMElement plain = element("Plain");
  LogCapture log;
  dispatch({kivTagGetThreadList}, plain, KivDOMElement());
  dispatch({kivTagGetThreadList}, KivDOMElement(), KivDOMElement());
  EXPECT_EQ(plain.hasChildNodes(), 0);
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Workers, SuspendedWorkerTakesNothingUntilResumed) {
  configureWorkers("1");
  KivDOMElement parameters = element("Parameters");
  // The configured worker stays member 0, and the added one becomes member 1. Its number is now in
  // parameters, which the suspend and resume below use again.
  dispatch({kivTagAddWorkerThread}, KivDOMElement(), parameters);
  KivArray workers = KivProcess::getWorkerThreads();
  ASSERT_EQ(workers.size(), 2);
  uint64_t added = threadIdOf(workers.at(1));
  uint64_t other = threadIdOf(workers.at(0));
  // Both take work while running.
  ASSERT_TRUE(waitUntil([&] {
    std::vector<uint64_t> ran = runBatch(20);
    return std::count(ran.begin(), ran.end(), added) > 0;
  }));

  dispatch({kivTagSuspendWorkerThread}, KivDOMElement(), parameters);
  // Within a second it reads the command; from then on only the other runs
  // items, batch after batch.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Five batches of 20 make 100 items, and a single one on the suspended thread fails the test.
  for (int batch = 0; batch < 5; ++batch)
    for (uint64_t id : runBatch(20)) ASSERT_EQ(id, other) << "batch " << batch;

  dispatch({kivTagResumeWorkerThread}, KivDOMElement(), parameters);
  EXPECT_TRUE(waitUntil([&] {
    std::vector<uint64_t> ran = runBatch(20);
    return std::count(ran.begin(), ran.end(), added) > 0;
  }));
}

TEST_F(Workers, CommandsWithoutAWorkerOfTheirNumberChangeNothing) {
  KivDOMElement added = element("Parameters");
  // Adds a worker and deletes it at once through the same parameters, which leaves a number that
  // no longer names a member.
  dispatch({kivTagAddWorkerThread, kivTagDeleteWorkerThread}, KivDOMElement(), added);
  ASSERT_EQ(KivProcess::getWorkerThreads().size(), 10);
  long stale = numID(added);
  long live = static_cast<long>(kivTokenOf(KivProcess::getWorkerThreads().at(3)));
  struct Case {
    char const *what;
    KivDOMElement parameters;
  };
  Case const cases[] = {{"stale", withNumID(stale)},
                        {"made up", withNumID(live ^ 0x5a5a0000L)},
                        {"zero", withNumID(0)},
                        {"no NumID", element("Parameters")},
                        {"no parameters", KivDOMElement()}};
  for (Case const &c : cases) {
    // Neither command may fall back on some other worker when the number finds none.
    for (long command : {kivTagSuspendWorkerThread, kivTagDeleteWorkerThread}) {
      dispatch({command}, KivDOMElement(), c.parameters);
      EXPECT_EQ(KivProcess::getWorkerThreads().size(), 10) << c.what;
    }
  }
  // All ten still take work (the deleted one may have taken some before
  // it read its stop).
  KivArray workers = KivProcess::getWorkerThreads();
  std::set<uint64_t> members;
  for (long i = 0; i < workers.size(); ++i) members.insert(threadIdOf(workers.at(i)));
  std::set<uint64_t> seen;
  EXPECT_TRUE(waitUntil([&] {
    // seen grows over the batches, since one batch need not reach all ten. Threads outside the
    // pool are left out because the deleted worker may still run an item.
    for (uint64_t id : runBatch(50))
      if (members.count(id)) seen.insert(id);
    return seen == members;
  }));
}

TEST_F(Workers, DeletedIdleWorkerEndsAndIsJoinedByTheNextCommand) {
  KivArray workers = KivProcess::getWorkerThreads();
  ASSERT_EQ(workers.size(), 10);
  KivObject victim = workers.at(4);
  // Taken while the worker is still in the pool, to follow the thread after the worker left it.
  KivThread thread = KivWorkerThread(victim).getThread();
  // Only the wait matters here: the stop is sent after the thread has bound itself.
  threadIdOf(victim);
  dispatch({kivTagDeleteWorkerThread}, KivDOMElement(),
           withNumID(static_cast<long>(kivTokenOf(victim))));
  EXPECT_EQ(KivProcess::getWorkerThreads().size(), 9);
  EXPECT_EQ(KivProcess::getWorkerThreads().indexOf(victim), -1);
  // The worker leaves the array at once, but its thread still has to be joined and is counted as
  // retired until then.
  EXPECT_EQ(kivWorkerPoolRetiredCount(), 1);
  // Idle, it still reads its stop within a pass.
  ASSERT_TRUE(waitUntil([&] { return (thread.getStatus() & KIV_THREAD_VALUE_ENDED) != 0; }));
  // The command has no list to fill. It is sent because a pool command also joins the retired
  // workers that have ended.
  dispatch({kivTagGetThreadList}, KivDOMElement(), KivDOMElement());
  EXPECT_EQ(kivWorkerPoolRetiredCount(), 0);
  EXPECT_FALSE(KivRThread::of(thread)->_hasNativeBlock()) << "joined";
}

TEST_F(Workers, ShutDownJoinsDeletedWorkersSoon) {
  KivArray workers = KivProcess::getWorkerThreads();
  // Handles are kept so that the threads can be examined after the shut-down.
  std::vector<KivThread> deleted;
  for (long i : {2L, 7L}) {
    deleted.push_back(KivWorkerThread(workers.at(i)).getThread());
    threadIdOf(workers.at(i));
    dispatch({kivTagDeleteWorkerThread}, KivDOMElement(),
             withNumID(static_cast<long>(kivTokenOf(workers.at(i)))));
  }
  ASSERT_EQ(kivWorkerPoolRetiredCount(), 2);
  Clock::time_point start = Clock::now();
  KivProcess::notifyKivDestroy();
  // Far less than a long wait for each thread would take, so the stops must already be on their
  // way or be read quickly.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  for (KivThread &t : deleted) EXPECT_FALSE(KivRThread::of(t)->_hasNativeBlock());
  EXPECT_TRUE(kivThreadWaitIdle(10000));
}

TEST_F(Workers, AnEventCarriesTheCommandToTheHandler) {
  KivDOMElement parameters = element("Parameters");
  KivEvent event(static_cast<long>(kivTagAddWorkerThread), KivDOMElement(), parameters);
  KivWorkerThread worker(KivFactory::getObjectStatic(kivClassWorkerThread, 0L));
  ASSERT_NE(KivRWorkerThread::of(worker), nullptr);
  // Takes the action, object and parameters out of the event; the outcome must be the same as for
  // a direct dispatch.
  worker.eventHandler(event);
  ASSERT_EQ(KivProcess::getWorkerThreads().size(), 11);
  EXPECT_EQ(static_cast<uint32_t>(numID(parameters)),
            kivTokenOf(KivProcess::getWorkerThreads().at(10)));
}

TEST_F(Workers, EachItemStartsOnAnEmptyErrorStackAndLeftErrorsAreLogged) {
  // With a single worker, the three items run in order on one thread, so errors left by the first
  // would be met by the second.
  configureWorkers("1");
  LogCapture log;
  Runs runs;
  // -1 means that the item has not run, which neither answer of errorOK can be mistaken for.
  std::atomic<int> okAtStart[3] = {{-1}, {-1}, {-1}};
  std::atomic<int> leftEntries{-1};
  ASSERT_EQ(KivProcess::setWork(new Item(&runs,
                                         [&] {
                                           KivThread &t = KivProcess::getCurrThread();
                                           okAtStart[0] = t.errorOK();
                                           t.setError(KivString("TestItemFailed"), __FILE__,
                                                      __LINE__);
                                           // A second error without a usable ID, to show that
                                           // clearing the stack does not depend on one.
                                           t.setError(0L, __FILE__, __LINE__);
                                         })),
            1);
  ASSERT_EQ(KivProcess::setWork(new Item(&runs,
                                         [&] {
                                           KivThread &t = KivProcess::getCurrThread();
                                           okAtStart[1] = t.errorOK();
                                           // There may be no error element at all, which counts as
                                           // nothing left.
                                           leftEntries = t.getErrors().getRealObj()
                                                             ? t.getErrors().hasChildNodes()
                                                             : 0;
                                         })),
            1);
  ASSERT_EQ(KivProcess::setWork(
                new Item(&runs, [&] { okAtStart[2] = KivProcess::getCurrThread().errorOK(); })),
            1);
  ASSERT_TRUE(waitUntil([&] { return runs.count() == 3; }));
  EXPECT_EQ(runs.threads[0], runs.threads[1]) << "one worker";
  for (auto &ok : okAtStart) EXPECT_EQ(ok.load(), 1);
  EXPECT_EQ(leftEntries.load(), 0) << "also the entry of ID 0 went";
  EXPECT_EQ(log.count("Unexpected Error:"), 1) << "only the item that left errors is logged";
  EXPECT_TRUE(log.contains("TestItemFailed"));
}

// A worker whose handler stops at a gate, to steer its passes.
struct HandlerGate {
  std::mutex mutex;
  std::condition_variable cv;
  int calls = 0;
  // Call number n may return once released has reached n. As this is a count, a release that comes
  // before its call is not lost.
  int released = 0;
};
// createAnother passes no arguments, so the members find the fixture's gate through this pointer.
HandlerGate *gGate = nullptr;

class GatedWorker : public KivRWorkerThread {
 public:
  // Overridden so that the pool's members are of this class and use the gated handler.
  KivObject createAnother() override { return KivObject(new GatedWorker()); }
  int handler() override {
    std::unique_lock<std::mutex> g(gGate->mutex);
    int call = ++gGate->calls;
    gGate->cv.notify_all();
    gGate->cv.wait(g, [&] { return gGate->released >= call; });
    // Any answer but zero lets the run loop go on, so only the commands end this worker.
    return 1;
  }
};

class GatedWorkers : public Workers {
 protected:
  void SetUp() override {
    Workers::SetUp();
    gGate = &gate_;
    useWorkerClass(new GatedWorker());
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> g(gate_.mutex);
      // Opens the gate for every call still to come. The base's tear-down waits for the workers
      // and would hang on one that stands at the gate.
      gate_.released = 1 << 30;
      gate_.cv.notify_all();
    }
    Workers::TearDown();
    // Cleared last, when no worker can look at the gate any more.
    gGate = nullptr;
  }
  int calls() {
    std::lock_guard<std::mutex> g(gate_.mutex);
    return gate_.calls;
  }
  void release() {
    std::lock_guard<std::mutex> g(gate_.mutex);
    ++gate_.released;
    gate_.cv.notify_all();
  }
  HandlerGate gate_;
};

TEST_F(GatedWorkers, StopWithRunOrSuspendRunsTheHandlerOnceMoreThenEnds) {
  for (long command :
       {KIV_THREAD_CMD_RUN | KIV_THREAD_CMD_STOP, KIV_THREAD_CMD_SUSPEND | KIV_THREAD_CMD_STOP}) {
    // Each round ends its only worker and the pool is made once, so the process is started afresh
    // for the second command.
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    KivProcess::init();
    configureWorkers("1");
    {
      std::lock_guard<std::mutex> g(gate_.mutex);
      // Reset after the old threads have ended and before new ones are made, so that the count
      // starts at 1 again.
      gate_.calls = gate_.released = 0;
    }
    KivArray workers = KivProcess::getWorkerThreads();
    ASSERT_EQ(workers.size(), 1);
    KivThread thread = KivWorkerThread(workers.at(0)).getThread();
    // The worker now stands in its first handler call, so a command sent here waits for the next
    // pass.
    ASSERT_TRUE(waitUntil([&] { return calls() == 1; }));
    // Read by the next pass, after the handler in progress returns.
    thread.setCommand(command);
    release();
    ASSERT_TRUE(waitUntil([&] { return calls() == 2; })) << command;
    release();
    ASSERT_TRUE(waitUntil([&] { return (thread.getStatus() & KIV_THREAD_VALUE_ENDED) != 0; }))
        << command;
    // The first call was under way when the command came, and the second belongs to the pass that
    // read it. There must be no third.
    EXPECT_EQ(calls(), 2) << command;
  }
}

class Quitter : public KivRWorkerThread {
 public:
  KivObject createAnother() override { return KivObject(new Quitter()); }
  // Ends the run loop without a stop having been sent.
  int handler() override { return 0; }
};

TEST_F(Workers, AHandlerAnswerOfZeroEndsTheThread) {
  useWorkerClass(new Quitter());
  configureWorkers("1");
  KivThread thread = KivWorkerThread(KivProcess::getWorkerThreads().at(0)).getThread();
  EXPECT_TRUE(waitUntil([&] { return (thread.getStatus() & KIV_THREAD_VALUE_ENDED) != 0; }));
}

// The timed take, with workers that never take work themselves.
class IdleWorker : public KivRRunnable {
 public:
  KivObject createAnother() override { return KivObject(new IdleWorker()); }
  int run() override {
    while (!(KivProcess::getCurrThread().getCommand() & KIV_THREAD_CMD_STOP))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  }
};

TEST_F(Workers, TimedTakeSharesTheQueueOldestFirst) {
  // Real workers would take the items first; with these, the queue is left to the test.
  useWorkerClass(new IdleWorker());
  EXPECT_EQ(kivProcessGetWorkWithin(0), nullptr);
  EXPECT_EQ(kivProcessGetWorkWithin(30), nullptr) << "the wait runs out";
  Runs runs;
  std::vector<_KivWork *> items;
  for (int i = 0; i < 3; ++i) {
    items.push_back(new Item(&runs));
    ASSERT_EQ(KivProcess::setWork(items.back()), 1);
  }
  EXPECT_EQ(kivProcessGetWorkWithin(0), items[0]);
  // The plain take and the timed one use the same queue, so the order goes on from one to the
  // other.
  EXPECT_EQ(KivProcess::getWork(), items[1]);
  // A negative time is treated like 0: no wait, but a waiting item is still handed out.
  EXPECT_EQ(kivProcessGetWorkWithin(-5), items[2]);
  EXPECT_EQ(kivProcessGetWorkWithin(0), nullptr);
  // An item that was taken belongs to the taker. These were never executed, so they did not delete
  // themselves.
  for (_KivWork *w : items) delete w;
  KivProcess::notifyKivDestroy();
  // The queue answers null once shut-down began, even though this call allows a whole second.
  EXPECT_EQ(kivProcessGetWorkWithin(1000), nullptr) << "shutting down";
}

// Pool commands published through the process dispatcher, which the pool's
// last member receives.
struct Delivery {
  // Only compared with the pool's members, never followed.
  KivRObject *worker;
  long action;
};
std::mutex gDeliveriesMutex;
std::vector<Delivery> gDeliveries;

class RecordingWorker : public KivRWorkerThread {
 public:
  KivObject createAnother() override { return KivObject(new RecordingWorker()); }
  void eventHandler(KivEvent &event) override {
    {
      // Freed before the base class handles the event, so the command does not run under this
      // lock.
      std::lock_guard<std::mutex> g(gDeliveriesMutex);
      gDeliveries.push_back(Delivery{this, event.getActionID()});
    }
    // The event is passed on, so the command takes effect as well as being recorded.
    KivRWorkerThread::eventHandler(event);
  }
};

// Counts the events it receives.
class Counter : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new Counter()); }
  void eventHandler(KivEvent &) override { ++count; }
  std::atomic<int> count{0};
};

class PublishedCommands : public Workers {
 protected:
  void SetUp() override {
    Workers::SetUp();
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new KivRDispatcher());
    // Comes after the registration, because the dispatcher is made from the class registered just
    // above.
    KivDispatcher::init();
    useWorkerClass(new RecordingWorker());
    std::lock_guard<std::mutex> g(gDeliveriesMutex);
    gDeliveries.clear();
  }
  void TearDown() override {
    // Workers publish the errors their items leave, so they are stopped before the dispatcher
    // goes.
    KivProcess::notifyKivDestroy();
    KivDispatcher::destroy();
    Workers::TearDown();
  }
  void publish(long action, KivDOMElement object, KivDOMElement parameters) {
    KivEvent event(action, object, parameters);
    // The tests look at the outcome straight after this call, so the event has to be handled
    // before it returns.
    event.publish();
  }
};

TEST_F(PublishedCommands, TheLastWorkerReceivesEachPoolCommandOnce) {
  KivArray workers = KivProcess::getWorkerThreads();
  ASSERT_EQ(workers.size(), 10);
  // Member 9 is last when the pool is made and stays the receiver afterwards, even when an
  // eleventh worker is added behind it.
  KivRObject *last = workers.at(9).getRealKivObj();

  KivDOMElement added = element("Parameters");
  publish(kivTagAddWorkerThread, KivDOMElement(), added);
  ASSERT_EQ(KivProcess::getWorkerThreads().size(), 11);
  EXPECT_EQ(static_cast<uint32_t>(numID(added)), kivTokenOf(KivProcess::getWorkerThreads().at(10)));

  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  publish(kivTagGetThreadList, list, KivDOMElement());
  EXPECT_EQ(list.size(), 11);

  // A new element with just the number is enough to name the worker in the next three commands.
  KivDOMElement target = withNumID(numID(added));
  publish(kivTagSuspendWorkerThread, KivDOMElement(), target);
  publish(kivTagResumeWorkerThread, KivDOMElement(), target);
  publish(kivTagDeleteWorkerThread, KivDOMElement(), target);
  EXPECT_EQ(KivProcess::getWorkerThreads().size(), 10);
  EXPECT_EQ(kivWorkerPoolRetiredCount(), 1);

  std::lock_guard<std::mutex> g(gDeliveriesMutex);
  // Five events and five deliveries, although ten or eleven recording workers were in the pool.
  ASSERT_EQ(gDeliveries.size(), 5u);
  long const expected[] = {kivTagAddWorkerThread, kivTagGetThreadList, kivTagSuspendWorkerThread,
                           kivTagResumeWorkerThread, kivTagDeleteWorkerThread};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(gDeliveries[i].worker, last) << i;
    EXPECT_EQ(gDeliveries[i].action, expected[i]) << i;
  }
}

TEST_F(PublishedCommands, ErrorsLeftByAnItemReachALogErrorSubscriber) {
  configureWorkers("1");
  // The plain pointer is for reading the count; the handle below keeps the object alive.
  Counter *counter = new Counter();
  KivObject subscriber(static_cast<KivBridgeToObject *>(counter));
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  dispatcher.subscribe(subscriber, KivProcess::nameToTag(KivString("LogError")));
  Runs runs;
  ASSERT_EQ(KivProcess::setWork(new Item(&runs,
                                         [] {
                                           KivProcess::getCurrThread().setError(
                                               KivString("TestItemFailed"), __FILE__, __LINE__);
                                         })),
            1);
  // The only worker starts this item after it has dealt with the first one's errors, so once both
  // have run the event has been published.
  ASSERT_EQ(KivProcess::setWork(new Item(&runs)), 1);
  ASSERT_TRUE(waitUntil([&] { return runs.count() == 2; }));
  EXPECT_EQ(counter->count.load(), 1) << "only the item that left an error";
  // Done while the dispatcher and the subscriber both still exist.
  dispatcher.unsubscribe(subscriber);
}

// A reader that notes the events it receives and waits for its stop.
class RecordingReader : public KivRRunnable {
 public:
  KivObject createAnother() override { return KivObject(new RecordingReader()); }
  int run() override {
    while (!(KivProcess::getCurrThread().getCommand() & KIV_THREAD_CMD_STOP))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  }
  // Records the event without passing it on, so the reader commands change nothing in the pool.
  void eventHandler(KivEvent &event) override {
    std::lock_guard<std::mutex> g(gDeliveriesMutex);
    gDeliveries.push_back(Delivery{this, event.getActionID()});
  }
};

TEST_F(PublishedCommands, TheLastReaderReceivesTheReaderPoolsCommands) {
  KivFactory::registerInternalClass(kivClassReaderThread, new KivReaderThread(),
                                    new RecordingReader());
  KivDOMElement config = element("Configuration");
  kivElementSetChildText(config, KivString("ReaderCount"), KivString("2"));
  // Set before the readers are asked for, since their number is fixed when the pool is made.
  KivProcess::setConfiguration(KivConfiguration(config));
  KivArray readers = KivProcess::getReaderThreads();
  ASSERT_EQ(readers.size(), 2);
  // "AddReaderThread", "SuspendReaderThread", "ResumeReaderThread",
  // "DeleteReaderThread", then "GetThreadList", which no worker pool takes yet.
  long const actions[] = {0x400c6, 0x400c7, 0x400c9, 0x400c8, kivTagGetThreadList};
  for (long action : actions) publish(action, KivDOMElement(), KivDOMElement());
  std::lock_guard<std::mutex> g(gDeliveriesMutex);
  ASSERT_EQ(gDeliveries.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // With two readers the last is member 1, and it alone receives all five events.
    EXPECT_EQ(gDeliveries[i].worker, readers.at(1).getRealKivObj()) << i;
    EXPECT_EQ(gDeliveries[i].action, actions[i]) << i;
  }
}

}  // namespace
