// Thread objects and the thread table: adoption of host threads, threads
// started on runnables and functions, commands, status, names, data words.
#include <KivDOMElement.h>
#include <KivProcess.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivThreadKey.h"
#include "core/KivThreadTable.h"
#include "native/_KivThread.h"
#include "support/EmptyBridges.h"
#include "support/LogCapture.h"
#include "support/ProcessTest.h"
#include "support/StringText.h"
#include "threads/KivRThread.h"
#include "threads/_KivRunnableWrapper.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivRTagManager.h"
#include "xml/KivTagBuiltin.h"

namespace {

// A one-shot gate between threads.
class Gate {
 public:
  // The gate stays open for good, so a thread that calls wait after this passes at once.
  void open() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> g(m_);
    // The condition covers both a false wake-up and an open that came before the wait.
    cv_.wait(g, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// A runnable that runs a function on its thread.
class FunctionRunnable : public KivRRunnable {
 public:
  explicit FunctionRunnable(std::function<int()> body) : body_(std::move(body)) {}
  int run() override { return body_(); }

 private:
  std::function<int()> body_;
};

// The body runs on the started thread. What it captures by reference must outlive that thread, so
// the tests join or destroy it before their locals go.
KivRunnable runnable(std::function<int()> body) {
  return KivRunnable(static_cast<KivBridgeToObject *>(new FunctionRunnable(std::move(body))));
}

// Runs until told to stop, reading its commands.
int untilStopped() {
  // Each read clears what was pending, so a run command that arrives first is taken here and
  // ignored.
  while (!(KivProcess::getCurrThread().getCommand() & KIV_THREAD_CMD_STOP))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

using Threads = ProcessTest;

TEST_F(Threads, HostThreadIsAdoptedOnceAndAnswersZero) {
  // These outlive the thread and are only compared, never followed.
  KivRObject *first = nullptr;
  KivRObject *second = nullptr;
  std::thread host([&] {
    KivThread &a = KivProcess::getCurrThread();
    KivThread &b = KivProcess::getCurrThread();
    first = a.getRealKivObj();
    second = b.getRealKivObj();
    EXPECT_EQ(a.getCommand(), 0);
    EXPECT_EQ(a.getStatus(), 0);
    EXPECT_EQ(a.getCreateFlags(), 0);
    EXPECT_EQ(a.getThreadID(), kiv::threadKey());
    EXPECT_EQ(text(a.getThreadName()), "");
    a.setCommand(4);  // ignored: no native block
    EXPECT_EQ(a.getCommand(), 0);
    a.destroyThread();  // does nothing
    EXPECT_EQ(KivProcess::getCurrThread().getRealKivObj(), first);
  });
  host.join();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

TEST_F(Threads, LiveHostThreadsHaveTheirOwnObjects) {
  // Both threads are kept alive together. If one had ended, its object's address could be used
  // again and two different objects would look equal.
  Gate bothAdopted, done;
  std::atomic<int> adopted{0};
  std::set<KivRObject *> objects;
  std::mutex m;
  auto body = [&] {
    KivRObject *mine = KivProcess::getCurrThread().getRealKivObj();
    {
      std::lock_guard<std::mutex> g(m);
      objects.insert(mine);
    }
    // The atomic count lets exactly one thread see 2 and open the gate.
    if (++adopted == 2) bothAdopted.open();
    done.wait();
    EXPECT_EQ(KivProcess::getCurrThread().getRealKivObj(), mine);
  };
  std::thread a(body), b(body);
  bothAdopted.wait();
  done.open();
  a.join();
  b.join();
  EXPECT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects.count(nullptr), 0u);
}

// The number of entries that hold a thread.
long liveEntries() {
  // The iterator gives one word for each entry that holds a thread. Slot 0 is arbitrary here,
  // since the values are not looked at.
  KivThreadSlotIterator *it = KivThreadSlotIteratorNew(KIV_SCOPE_THREAD, 0);
  KivWord w;
  long live = 0;
  while (KivThreadSlotIteratorNext(it, &w)) ++live;
  KivThreadSlotIteratorFree(it);
  return live;
}

TEST_F(Threads, ExitedHostThreadLeavesTheTable) {
  long before = liveEntries();
  uint64_t key = 0;
  // The thread's entry has to be given up before join returns, as the count is compared right
  // after.
  std::thread([&] { key = KivProcess::getCurrThread().getThreadID(); }).join();
  ASSERT_NE(key, 0u);
  EXPECT_EQ(liveEntries(), before);
}

TEST_F(Threads, EntryPastATakenHomeIsFoundAfterTheOtherLeaves) {
  Gate keyKnown, placed;
  uint64_t key = 0;
  KivRObject *found = nullptr;
  std::thread owner([&] {
    key = kiv::threadKey();
    keyKnown.open();
    placed.wait();
    found = KivProcess::getCurrThread().getRealKivObj();
  });
  keyKnown.wait();
  // Another key with the same home entry comes first; the owner's object
  // lands after it; then the first leaves.
  KivThread other(static_cast<KivBridgeToObject *>(new KivRThread()));
  KivThread own(static_cast<KivBridgeToObject *>(new KivRThread()));
  // The order matters: the first key takes the home entry, the owner's key moves on to a later
  // one, and the removal then empties the home. A lookup that stopped at the empty home would miss
  // the owner's object and adopt the thread again.
  ASSERT_EQ(kivThreadTableAdd(key + KIV_THREAD_TABLE_SIZE, other.newBridge()), 1);
  ASSERT_EQ(kivThreadTableAdd(key, own.newBridge()), 1);
  kivThreadTableRemove(key + KIV_THREAD_TABLE_SIZE);
  // Opened only now, so that the owner's first lookup meets the table in its final state.
  placed.open();
  owner.join();
  EXPECT_EQ(found, own.getRealKivObj()) << "adopted a second time";
}

// Plain variables are enough: the thread that changes them is joined, or held at a gate, whenever
// the test reads them.
int gDestroyed = 0;
KivWord gDestroyedWith = 0;
void destroyWord(KivWord v) {
  ++gDestroyed;
  gDestroyedWith = v;
}

TEST_F(Threads, DataWordsAreTheThreadsAndTheirDestroyFunctionsRunAtExit) {
  gDestroyed = 0;
  int object;
  // The address only serves as a recognisable word and is never followed.
  KivWord p = reinterpret_cast<KivWord>(&object);
  Gate set, checked;
  std::thread t([&] {
    KivGlobalSetWithDestructor(KIV_SCOPE_THREAD, 4, p, destroyWord);
    EXPECT_EQ(KivGlobalGet(KIV_SCOPE_THREAD, 4), p);
    EXPECT_EQ(KivGlobalGetDestructor(KIV_SCOPE_THREAD, 4), &destroyWord);
    set.open();
    checked.wait();
  });
  set.wait();
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_THREAD, 4), 0u) << "another thread's word";
  KivThreadSlotIterator *it = KivThreadSlotIteratorNew(KIV_SCOPE_THREAD, 4);
  // A multiset, because several entries may hold the word 0.
  std::multiset<KivWord> words;
  KivWord w;
  while (KivThreadSlotIteratorNext(it, &w)) words.insert(w);
  KivThreadSlotIteratorFree(it);
  EXPECT_EQ(words.count(p), 1u);
  EXPECT_GE(words.count(0), 1u) << "this thread, adopted by its read";
  EXPECT_EQ(gDestroyed, 0);
  checked.open();
  t.join();
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(gDestroyedWith, p);
}

TEST_F(Threads, WordsWithoutDestroyFunctionStayForTheEntrysNextThread) {
  KivGlobalSet(KIV_SCOPE_THREAD, 2, 41);
  KivGlobalSetWithDestructor(KIV_SCOPE_THREAD, 3, 7, destroyWord);
  gDestroyed = 0;
  // The living thread goes through its own exit here. Slot 3 has a destroy function, so it is
  // destroyed and reads 0 afterwards; slot 2 has none and keeps 41.
  KivGlobalThreadExit();
  EXPECT_EQ(gDestroyed, 1);
  // The thread comes back to its home entry and finds what was kept.
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_THREAD, 2), 41u);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_THREAD, 3), 0u);
  // Cleared because the kept word would otherwise be found by whatever uses this entry next.
  KivGlobalSet(KIV_SCOPE_THREAD, 2, 0);
}

TEST_F(Threads, RunnableThreadHasItsNameCommandsAndStatus) {
  Gate commandsSent;
  std::atomic<long> firstRead{-1}, secondRead{-1};
  std::string comm;
  std::atomic<long> status{-1};
  std::string const name = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  KivRunnable r = runnable([&] {
    std::ifstream f("/proc/self/task/" + std::to_string(gettid()) + "/comm");
    std::getline(f, comm);
    status = KivProcess::getCurrThread().getStatus();
    // Holds the first read back until both commands were sent, so that it finds them together.
    commandsSent.wait();
    firstRead = KivProcess::getCurrThread().getCommand();
    secondRead = KivProcess::getCurrThread().getCommand();
    return untilStopped();
  });
  KivThread t = KivProcess::createThread(0, KivString(name.c_str()), r, 0);
  ASSERT_NE(t.getRealObj(), nullptr);
  // The object keeps 23 characters, here up to "w".
  EXPECT_EQ(text(t.getThreadName()), name.substr(0, 23));
  t.setCommand(1);
  t.setCommand(4);
  commandsSent.open();
  while (secondRead.load() < 0) std::this_thread::yield();
  // Pending commands are joined bit by bit: 1 and 4 read as 5. That read empties them, so the
  // second gives 0.
  EXPECT_EQ(firstRead.load(), 5);
  EXPECT_EQ(secondRead.load(), 0);
  // Linux keeps 15 characters of a thread's name, here up to "o". The body wrote comm before it
  // stored secondRead, so it is complete by now.
  EXPECT_EQ(comm, name.substr(0, 15));
  EXPECT_EQ(status.load(), KIV_THREAD_VALUE_RUNNING);
  EXPECT_EQ(t.getCreateFlags(), 0);
  // The first 4 was used up by firstRead, so untilStopped needs another one.
  t.setCommand(4);
  t.destroyThread();  // waits for the body's end
  EXPECT_EQ(t.getStatus(), 0) << "the block is gone";
}

TEST_F(Threads, DestroyThreadFromAnotherThreadWaitsForTheEnd) {
  std::atomic<bool> ended{false};
  KivRunnable r = runnable([&] {
    untilStopped();
    // The delay makes a destroyThread that does not wait visible: ended would still be false when
    // it returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ended = true;
    return 1;
  });
  KivThread t = KivProcess::createThread(0, KivString("Stopper"), r, 0);
  std::thread other([&] {
    // This call sends the stop itself, as nothing else here does. It also empties the caller's
    // handle, which is checked below.
    KivProcess::destroyThread(t);
    EXPECT_TRUE(ended.load());
  });
  other.join();
  EXPECT_EQ(t.getRealObj(), nullptr);
}

TEST_F(Threads, ThreadDestroyingItsOwnObjectSendsEight) {
  std::atomic<long> seen{-1};
  KivRunnable r = runnable([&] {
    KivThread &self = KivProcess::getCurrThread();
    // Taken first so that it cannot mix with the 8 that is read two lines further down.
    self.getCommand();  // the pending run command
    // A thread cannot wait for its own end, so on its own object this only leaves a command and
    // returns.
    self.destroyThread();
    seen = self.getCommand();
    return 1;
  });
  KivThread t = KivProcess::createThread(0, KivString("Self"), r, 0);
  while (seen.load() < 0) std::this_thread::yield();
  EXPECT_EQ(seen.load(), 8);
  t.destroyThread();
}

std::atomic<long> gArgumentSeen{0};
long setArgument(void *arg) {
  gArgumentSeen = *static_cast<long *>(arg);
  return 0;
}

TEST_F(Threads, FunctionThreadFreesItsBlockAndTheObjectNotices) {
  // Passed by address, so it must live until the thread has read it; the wait below sees to that.
  long argument = 77;
  gArgumentSeen = 0;
  KivThread t = KivProcess::createThread(setArgument, &argument);
  ASSERT_NE(t.getRealObj(), nullptr);
  // Its object is unbound at its end, and the block went with the thread.
  while (t.getThreadID() != 0 || kivThreadRunningCount() != 0) std::this_thread::yield();
  EXPECT_EQ(gArgumentSeen.load(), 77);
  EXPECT_EQ(t.getStatus(), 0);
  t.destroyThread();
  EXPECT_EQ(KivProcess::createThread(nullptr, nullptr).getRealObj(), nullptr);
}

TEST_F(Threads, ThreadKeepsTheCallersRunnableAlive) {
  std::atomic<int> ran{0};
  KivThread t;
  {
    KivRunnable r = runnable([&] {
      ++ran;
      return untilStopped();
    });
    // The local handle goes at the end of this block. From then on only the thread keeps the
    // runnable and its captures alive.
    t = KivProcess::createThread(0, KivString("Owner"), r, 100000);
  }
  while (ran.load() == 0) std::this_thread::yield();
  KivProcess::destroyThread(t);
  EXPECT_EQ(ran.load(), 1);
}

TEST_F(Threads, FullTableReclaimsOnlyAnEntryWithoutNativeBlock) {
  LogCapture log;
  uint64_t const base = uint64_t{1} << 40;
  // Gives an object that counts as having a native block, so that its entry may not be reclaimed.
  auto bound = [] {
    KivThread t(static_cast<KivBridgeToObject *>(new KivRThread()));
    KivRThread::of(t)->_setCreatedBlock(1);  // a block handle that names no block
    return t;
  };
  // Two more keys than the table has entries, so at least the last two find no room. The call
  // still answers 1 for them.
  for (uint64_t i = 0; i < KIV_THREAD_TABLE_SIZE + 2; ++i)
    ASSERT_EQ(kivThreadTableAdd(base + i, bound().newBridge()), 1) << "left out, still 1";
  EXPECT_EQ(log.count("The thread table is full"), 1) << "logged once";
  std::thread([] { EXPECT_EQ(KivProcess::getCurrThread().getRealObj(), nullptr); }).join();
  // An entry whose object has no native block can be taken.
  kivThreadTableRemove(base + 5);
  KivThread adopted(static_cast<KivBridgeToObject *>(new KivRThread()));
  ASSERT_EQ(kivThreadTableAdd(base + 5, adopted.newBridge()), 1);
  std::thread([] {
    EXPECT_NE(KivProcess::getCurrThread().getRealObj(), nullptr);
    EXPECT_EQ(KivProcess::getCurrThread().getThreadID(), kiv::threadKey());
  }).join();
}

TEST(RunnableWrapper, RunsTheCallersRunnableOrAnswersOne) {
  KivGlobalsInit();
  {
    // The inner block ends the handles before the globals they rely on are destroyed.
    _KivRunnableWrapper empty;
    EXPECT_EQ(empty.run(), 1);
    KivRunnable base(static_cast<KivBridgeToObject *>(new KivRRunnable()));
    EXPECT_EQ(base.run(), 1);
    KivRunnable seven = runnable([] { return 7; });
    _KivRunnableWrapper wrapper;
    wrapper.setCallerRunnable(seven);
    EXPECT_EQ(wrapper.run(), 7);
    _KivRunnableWrapper copy(wrapper);
    EXPECT_EQ(copy.run(), 7);
    // An empty handle answers 0, while a wrapper without a runnable answers 1.
    EXPECT_EQ(KivRunnable().run(), 0);
  }
  KivGlobalsDestroy();
}

TEST(ThreadBridges, EmptyOrOtherTargetsGiveTheEmptyResult) {
  KivGlobalsInit();
  {
    KivRunnable runnableObject(static_cast<KivBridgeToObject *>(new KivRRunnable()));
    KivThread threadObject(static_cast<KivBridgeToObject *>(new KivRThread()));
    // The list is checked against each target in turn: no object, then an object of the other
    // kind. The second loop does the same with the roles swapped.
    for (KivBridgeToObject *target :
         {static_cast<KivBridgeToObject *>(nullptr), runnableObject.getRealObj()}) {
      KivThread_BRIDGES(EMPTY_CHECK, KivThread_CLASS)
    }
    for (KivBridgeToObject *target :
         {static_cast<KivBridgeToObject *>(nullptr), threadObject.getRealObj()}) {
      KivRunnable_BRIDGES(EMPTY_CHECK, KivRunnable_CLASS)
    }
  }
  KivGlobalsDestroy();
}

TEST(ThreadTableAbsent, NoTableMeansNoThreadObject) {
  KivGlobalsInit();
  std::thread([] {
    EXPECT_EQ(KivProcess::getCurrThread().getRealObj(), nullptr);
    // Without a table there is nowhere to keep the word, so the set is dropped and the read gives
    // 0.
    KivGlobalSet(KIV_SCOPE_THREAD, 1, 5);
    EXPECT_EQ(KivGlobalGet(KIV_SCOPE_THREAD, 1), 0u);
  }).join();
  KivGlobalsDestroy();
}

// With the element classes, as start-up leaves them.
class ThreadsWithElements : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    kivTagClassesRegister();
    ASSERT_EQ(kivTagTablesLoad(), 8);
    kivDOMClassesRegister();
  }
};

TEST_F(ThreadsWithElements, ErrorsStayWithTheThreadThatExited) {
  std::thread([] {
    KivProcess::getCurrThread().setError(KivString("A"), __FILE__, __LINE__);
    EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 0);
  }).join();
  // The new thread must start without errors, even if it lands in the entry that the failed one
  // left.
  std::thread([] { EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1); }).join();
}

TEST_F(ThreadsWithElements, ScratchElementIsKeptPerThread) {
  // Holding this element keeps its address in use, so the other thread's element cannot be given
  // the same one.
  KivDOMElement first = KivProcess::getCurrThread().getXMLData();
  ASSERT_NE(first.getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::getCurrThread().getXMLData().getRealObj(), first.getRealObj());
  KivBridgeToObject *other = nullptr;
  // Only the address is kept, for the comparison; the element may be gone once the thread ended.
  std::thread([&] { other = KivProcess::getCurrThread().getXMLData().getRealObj(); }).join();
  EXPECT_NE(other, first.getRealObj());
}

}  // namespace
