// The worker queue, the pools and the listeners, with test members that
// loop on the queues, and their stop at shut-down.
#include <KivArray.h>
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivReaderThread.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivTCPListenerThread.h>
#include <KivThread.h>
#include <KivWorkerThread.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/KivProcessUpper.h"
#include "native/_KivThread.h"
#include "support/LogCapture.h"
#include "support/ProcessTest.h"
#include "support/StringText.h"
#include "threads/KivPoolMembers.h"
#include "threads/_KivWork.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivProcessValues.h"
#include "xml/KivRTagManager.h"
#include "xml/KivTagBuiltin.h"

namespace {

// Reading the command also takes it: bits seen by one read are gone at the next. A stop is
// therefore reported once, and a loop must end on the first true answer.
bool stopRequested() {
  return (KivProcess::getCurrThread().getCommand() & KIV_THREAD_CMD_STOP) != 0;
}

// A worker as the worker class will be: takes work until told to stop.
class TestWorker : public KivRRunnable {
 public:
  // The registered instance serves as a prototype. Each call must give a fresh object, so that
  // pool members do not share one runnable.
  KivObject createAnother() override { return KivObject(new TestWorker()); }
  int run() override {
    // getWork can answer null, as it does once shut-down began, so the result is checked before
    // the loop reads the command again. The item deletes itself in execute and must not be touched
    // afterwards.
    while (!stopRequested())
      if (_KivWork *w = KivProcess::getWork()) w->execute();
    return 1;
  }
};

// A reader or listener: notes its thread's name, then waits for stop.
std::mutex gNamesMutex;
std::vector<std::string> gNames;
class TestIdle : public KivRRunnable {
 public:
  KivObject createAnother() override { return KivObject(new TestIdle()); }
  int run() override {
    {
      // The inner block frees the lock before the wait loop. Held any longer, it would block the
      // other listeners and the test that polls gNames.
      std::lock_guard<std::mutex> g(gNamesMutex);
      gNames.push_back(text(KivProcess::getCurrThread().getThreadName()));
    }
    while (!stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  }
};

// What the pools asked of their members.
struct MemberCalls {
  std::mutex mutex;
  // Kept only to compare identity; the pointers hold no reference to the members.
  std::vector<KivRObject *> withThread;
  std::vector<std::string> threadNames;
  int channels = 0;
  int interrupts = 0;
  long port = 0, type = 0, publisher = 0;
  // Starts at -1 so that a listener started with 0 can be told from none started at all.
  int secure = -1;
};
// The functions in the table capture nothing and reach the running fixture's record through this
// pointer. It must be set before a pool or listener is made.
MemberCalls *gCalls = nullptr;

// The entries are matched by position, so their order must follow the fields of KivPoolMemberOps.
KivPoolMemberOps const kTestOps = {
    [](KivObject const &, KivObject const &) {
      std::lock_guard<std::mutex> g(gCalls->mutex);
      ++gCalls->channels;
    },
    [](KivObject const &member, KivThread const &thread) {
      std::lock_guard<std::mutex> g(gCalls->mutex);
      gCalls->withThread.push_back(member.getRealKivObj());
      gCalls->threadNames.push_back(text(thread.getThreadName()));
    },
    [](KivObject const &) {
      std::lock_guard<std::mutex> g(gCalls->mutex);
      ++gCalls->interrupts;
    },
    [](KivObject const &, long port, long type, long publisher, int secure) {
      std::lock_guard<std::mutex> g(gCalls->mutex);
      gCalls->port = port;
      gCalls->type = type;
      gCalls->publisher = publisher;
      gCalls->secure = secure;
    }};

// Counts runs and deletions of work items; an item may wait at a gate.
struct WorkLog {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> ran;
  // Atomic because the destructor counts without the mutex, which guards ran and gateOpen.
  std::atomic<int> deleted{0};
  // Counts the items that entered execute and never goes down, so it is not the number running
  // now.
  std::atomic<int> busy{0};
  bool gateOpen = true;
};

class TestWork : public _KivWork {
 public:
  TestWork(WorkLog *log, int id) : log_(log), id_(id) {}
  // Counts every deletion, whether the item ran or was dropped from the queue.
  ~TestWork() override { ++log_->deleted; }
  void execute() override {
    std::unique_lock<std::mutex> g(log_->mutex);
    ++log_->busy;
    log_->cv.notify_all();
    // The wait gives up the mutex, so several items can stand at the closed gate together and busy
    // can reach 10.
    log_->cv.wait(g, [this] { return log_->gateOpen; });
    log_->ran.push_back(id_);
    // Unlocked before the deletion, because a test that sees the final deleted count may leave and
    // destroy the log together with this mutex.
    g.unlock();
    delete this;
  }

 private:
  WorkLog *log_;
  int id_;
};

class Pools : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    gCalls = &calls_;
    previousOps_ = kivPoolSetMemberOps(&kTestOps);
    // The classes are registered before a test touches a pool, since the pools make their members
    // from them at first use.
    KivFactory::registerInternalClass(kivClassWorkerThread, new KivWorkerThread(),
                                      new TestWorker());
    KivFactory::registerInternalClass(kivClassReaderThread, new KivReaderThread(), new TestIdle());
    KivFactory::registerInternalClass(kivClassTCPListenerThread, new KivTCPListenerThread(),
                                      new TestIdle());
    std::lock_guard<std::mutex> g(gNamesMutex);
    gNames.clear();
  }
  void TearDown() override {
    // The base goes first, so that whatever it still calls through the table finds gCalls set and
    // calls_ alive.
    ProcessTest::TearDown();
    kivPoolSetMemberOps(previousOps_);
    gCalls = nullptr;
  }
  MemberCalls calls_;
  KivPoolMemberOps const *previousOps_ = nullptr;
};

TEST_F(Pools, DefaultPoolHasTenWorkersHandedOutInTurnFromMemberOne) {
  KivArray workers = KivProcess::getWorkerThreads();
  ASSERT_EQ(workers.size(), 10);
  EXPECT_EQ(calls_.withThread.size(), 10u);
  EXPECT_EQ(calls_.channels, 10);
  for (std::string const &name : calls_.threadNames) EXPECT_EQ(name, "Worker");
  // The turn moves on before a member is handed out: the first call gives index 1, the tenth wraps
  // to 0 and the eleventh gives 1 again.
  for (long expected : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1})
    EXPECT_EQ(KivProcess::getWorkerThread().getRealKivObj(), workers.at(expected).getRealKivObj())
        << expected;
  EXPECT_EQ(KivProcess::getWorkerThreads().getRealObj(), workers.getRealObj()) << "made once";
}

TEST_F(Pools, EveryItemRunsOnce) {
  WorkLog log;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(KivProcess::setWork(new TestWork(&log, i)), 1);
  // A worker deletes an item after it ran: wait for both.
  for (;;) {
    // The lock is taken anew in each round, so the workers can add their entries between two
    // looks.
    std::lock_guard<std::mutex> g(log.mutex);
    if (log.ran.size() == 200u && log.deleted.load() == 200) break;
  }
  std::vector<int> ran = log.ran;
  // Ten workers finish in no fixed order. Sorted, the list must read 0 to 199, so a lost or
  // repeated item shows as a wrong value at some index.
  std::sort(ran.begin(), ran.end());
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_EQ(log.deleted.load(), 200);
  EXPECT_EQ(KivProcess::setWork(nullptr), 0);
}

TEST_F(Pools, ShutDownEndsBusyWorkersAndDeletesQueuedItemsUnrun) {
  WorkLog log;
  // Closed before the first item is queued, so that each of the first ten items holds its worker.
  log.gateOpen = false;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(KivProcess::setWork(new TestWork(&log, i)), 1);
  {
    std::unique_lock<std::mutex> g(log.mutex);
    // With all ten default workers held, none is left to take from the queue, and the next 1000
    // items stay there.
    log.cv.wait(g, [&] { return log.busy.load() == 10; });
  }
  for (int i = 10; i < 1010; ++i) ASSERT_EQ(KivProcess::setWork(new TestWork(&log, i)), 1);
  // The gate opens once shut-down began: the busy items end then, and their
  // workers find the flag instead of the next queued item.
  std::thread opener([&] {
    while (!kivProcessShuttingDown()) std::this_thread::yield();
    std::lock_guard<std::mutex> g(log.mutex);
    log.gateOpen = true;
    log.cv.notify_all();
  });
  LogCapture capture;
  // Returns only after the running items ended. These wait at the gate, so another thread has to
  // open it.
  KivProcess::notifyKivDestroy();
  opener.join();
  size_t ranAtReturn;
  {
    std::lock_guard<std::mutex> g(log.mutex);
    ranAtReturn = log.ran.size();
  }
  EXPECT_EQ(ranAtReturn, 10u) << "only the running items finish";
  // The 10 items that ran deleted themselves, and shut-down deleted the 1000 still queued.
  EXPECT_EQ(log.deleted.load(), 1010);
  EXPECT_TRUE(capture.contains("1000 queued work items"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard<std::mutex> g(log.mutex);
  EXPECT_EQ(log.ran.size(), ranAtReturn) << "no item runs later";
}

TEST_F(Pools, WorkIsRefusedOnceShutDownBegan) {
  WorkLog log;
  // Makes the pool first, so that the refusals below come from the shut-down and not from a
  // missing pool.
  KivProcess::getWorkerThreads();
  KivProcess::notifyKivDestroy();
  auto *w = new TestWork(&log, 1);
  EXPECT_EQ(KivProcess::setWork(w), 0);
  // A refused item still belongs to the caller.
  delete w;
  EXPECT_EQ(KivProcess::getWork(), nullptr);
  EXPECT_EQ(KivProcess::setReaderWork(5), 0);
  EXPECT_EQ(KivProcess::getReaderWork(), 0);
  EXPECT_EQ(KivProcess::getWorkerThreads().getRealObj(), nullptr) << "nothing is made again";
  EXPECT_EQ(KivProcess::startListenerThread(80, 0, 0).getRealObj(), nullptr);
}

TEST_F(Pools, ReaderQueueWakesTheFirstReaderAndNeverWaits) {
  // 0 stands for an empty queue, and the call answers at once instead of waiting.
  EXPECT_EQ(KivProcess::getReaderWork(), 0);
  ASSERT_EQ(KivProcess::setReaderWork(5), 1);
  ASSERT_EQ(KivProcess::setReaderWork(6), 1);
  EXPECT_EQ(KivProcess::getReaderThreads().size(), 1);
  // One interrupt for each queued item, although nothing was taken between the two.
  EXPECT_EQ(calls_.interrupts, 2);
  EXPECT_EQ(KivProcess::getReaderWork(), 5);
  EXPECT_EQ(KivProcess::getReaderWork(), 6);
  EXPECT_EQ(KivProcess::getReaderWork(), 0);
  EXPECT_EQ(KivProcess::getReaderThread().getRealKivObj(),
            KivProcess::getReaderThreads().at(0).getRealKivObj());
  std::lock_guard<std::mutex> g(calls_.mutex);
  // The single name also shows that reader work does not start the worker pool.
  EXPECT_EQ(calls_.threadNames, std::vector<std::string>{"Reader"});
}

TEST_F(Pools, ListenerThreadsAreNamedByStreamType) {
  // Unlike the other pools, this one is not made by asking for it; the array appears with the
  // first listener.
  EXPECT_EQ(KivProcess::getListenerThreads().getRealObj(), nullptr);
  struct Case {
    long type;
    char const *name;
  };
  Case const cases[] = {{-1, "KIV Reader Listener"},
                        {0x4005E, "KIV HTTP Listener"},
                        {0x4005D, "KIV TCP/IP Listener"}};
  for (Case const &c : cases) {
    KivThread t = KivProcess::startListenerThread(8080, c.type, 7, 1);
    ASSERT_NE(t.getRealObj(), nullptr);
    EXPECT_EQ(text(t.getThreadName()), c.name);
    EXPECT_EQ(calls_.type, c.type);
  }
  EXPECT_EQ(calls_.port, 8080);
  EXPECT_EQ(calls_.publisher, 7);
  EXPECT_EQ(calls_.secure, 1);
  // Without the last argument, secure is passed as 0, which replaces the 1 of the earlier calls.
  KivProcess::startListenerThread(9090, -1, 0);
  EXPECT_EQ(calls_.secure, 0);
  EXPECT_EQ(KivProcess::getListenerThreads().size(), 4);
  // Each runs in its own thread under its name.
  for (;;) {
    std::lock_guard<std::mutex> g(gNamesMutex);
    if (gNames.size() == 4u) break;
  }
  std::lock_guard<std::mutex> g(gNamesMutex);
  // Type -1 was started twice, on ports 8080 and 9090.
  EXPECT_EQ(std::count(gNames.begin(), gNames.end(), "KIV Reader Listener"), 2);
}

class PoolsWithoutClasses : public ProcessTest {};

TEST_F(PoolsWithoutClasses, NoMembersMeansRefusedWork) {
  LogCapture log;
  // Without a registered class the pool is an empty array, whereas after shut-down the array
  // itself is missing.
  EXPECT_EQ(KivProcess::getWorkerThreads().size(), 0);
  WorkLog work;
  auto *w = new TestWork(&work, 1);
  EXPECT_EQ(KivProcess::setWork(w), 0) << "the caller keeps the item";
  EXPECT_EQ(KivProcess::setWork(w), 0);
  delete w;
  EXPECT_EQ(log.count("no workers"), 1);
  EXPECT_EQ(KivProcess::getWorkerThread().getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::setReaderWork(1), 0);
  EXPECT_EQ(KivProcess::startListenerThread(80, 0, 0).getRealObj(), nullptr);
}

// Pools sized by the configuration: a plain element holding the counts.
class ConfiguredPools : public Pools {
 protected:
  void SetUp() override {
    Pools::SetUp();
    kivTagClassesRegister();
    ASSERT_EQ(kivTagTablesLoad(), 8);
    kivDOMClassesRegister();
  }
  // Call this before the first use of a pool: the count is read when the pool is made, and it is
  // made only once.
  void configure(char const *name, char const *value) {
    KivDOMElement config(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
    ASSERT_NE(config.getRealObj(), nullptr);
    kivElementSetChildText(config, KivString(name), KivString(value));
    KivProcess::setConfiguration(KivConfiguration(config));
  }
};

TEST_F(ConfiguredPools, ThreeWorkersAreHandedOutFromMemberOne) {
  configure("WorkerCount", "3");
  KivArray workers = KivProcess::getWorkerThreads();
  ASSERT_EQ(workers.size(), 3);
  // With three members the turn runs 1, 2, 0 and then 1 again.
  for (long expected : {1, 2, 0, 1})
    EXPECT_EQ(KivProcess::getWorkerThread().getRealKivObj(), workers.at(expected).getRealKivObj())
        << expected;
}

TEST_F(ConfiguredPools, OneWorkerRunsItemsInTheirOrder) {
  configure("WorkerCount", "1");
  WorkLog log;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(KivProcess::setWork(new TestWork(&log, i)), 1);
  for (;;) {
    std::lock_guard<std::mutex> g(log.mutex);
    if (log.ran.size() == 3u) break;
  }
  // No sorting here: a single worker must keep the order of the queue.
  EXPECT_EQ(log.ran, (std::vector<int>{0, 1, 2}));
}

TEST_F(ConfiguredPools, CountsBelowOneMakeNoMembers) {
  // Zero is accepted as a number, so it gives an empty pool and not the default of ten.
  configure("WorkerCount", "0");
  LogCapture capture;
  WorkLog log;
  auto *w = new TestWork(&log, 1);
  EXPECT_EQ(KivProcess::setWork(w), 0);
  delete w;
  EXPECT_EQ(KivProcess::getWorkerThreads().size(), 0);
  EXPECT_TRUE(capture.contains("no workers"));
}

TEST_F(ConfiguredPools, ReaderCountSizesTheReaderPool) {
  configure("ReaderCount", "2");
  EXPECT_EQ(KivProcess::getReaderThreads().size(), 2);
}

TEST_F(ConfiguredPools, CountThatIsNoNumberGivesTheDefault) {
  configure("ReaderCount", "many");
  LogCapture capture;
  EXPECT_EQ(KivProcess::getReaderThreads().size(), 1);
  EXPECT_TRUE(capture.contains("\"ReaderCount\" is no number"));
}

TEST_F(ConfiguredPools, CountAboveTheThreadTableGivesTheDefault) {
  // This does parse as a number, but a count that is too high is logged and replaced by the
  // default just as a word would be.
  configure("WorkerCount", "5000");
  LogCapture capture;
  EXPECT_EQ(KivProcess::getWorkerThreads().size(), 10);
  EXPECT_TRUE(capture.contains("\"WorkerCount\" is no number"));
}

}  // namespace
