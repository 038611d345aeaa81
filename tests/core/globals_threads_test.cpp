// The process tables and recursive locks under several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivRecursiveLock.h"
#include "support/ProcessTest.h"

namespace {

constexpr long P = KIV_SCOPE_PROCESS;
constexpr long T = KIV_SCOPE_THREAD;

TEST(RecursiveLock, ExcludesOtherThreadsAndNests) {
  static KivRecursiveLock lock;  // zero-initialised: ready
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        lock.acquire();
        lock.acquire();
        // A plain long, guarded by nothing but the lock. A lapse in exclusion would tend to show
        // as a total below 160000.
        ++counter;
        EXPECT_EQ(lock.depth(), 2u);
        // The first release only brings the depth from 2 to 1, so other threads stay out until the
        // second.
        lock.release();
        lock.release();
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(counter, 8 * 20000);
  EXPECT_EQ(lock.depth(), 0u);
  EXPECT_FALSE(lock.heldByCaller());
}

TEST(RecursiveLock, OnlyTheHolderReleases) {
  KivRecursiveLock lock{};
  lock.acquire();
  EXPECT_TRUE(lock.heldByCaller());
  std::thread other([&] {
    EXPECT_FALSE(lock.heldByCaller());
    EXPECT_FALSE(lock.tryAcquire());
    lock.release();  // not the holder: releases nothing
  });
  other.join();
  EXPECT_TRUE(lock.heldByCaller());
  EXPECT_EQ(lock.depth(), 1u);
  // The depth goes from 1 to 2, which shows that the other thread's release took nothing away.
  EXPECT_TRUE(lock.tryAcquire());
  EXPECT_EQ(lock.depth(), 2u);
  lock.release();
  lock.release();
  lock.release();  // free: nothing happens
  // A different thread must now get the lock, so the surplus release above has left it free and
  // usable.
  std::thread taker([&] {
    EXPECT_TRUE(lock.tryAcquire());
    lock.release();
  });
  taker.join();
}

TEST(RecursiveLock, WaiterGetsTheLockOnRelease) {
  KivRecursiveLock lock{};
  lock.acquire();
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    lock.acquire();
    got = true;
    lock.release();
  });
  // Gives the waiter time to reach acquire. However far it has come, it cannot have the lock,
  // which is still held here.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got.load());
  lock.release();
  waiter.join();
  EXPECT_TRUE(got.load());
}

TEST(GlobalsThreads, ConcurrentFirstInitsBuildOneTable) {
  ASSERT_EQ(KivGlobalGet(P, 45), 0u);
  std::vector<std::thread> threads;
  // Holds all the threads back until they exist, so that their first inits collide.
  std::atomic<int> go{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      KivGlobalsInit();
      // The get and the set are separate calls, so the lock makes the increment one step. It must
      // come after the init, because locking fails without tables.
      KivGlobalLock(P, 2);
      KivGlobalSet(P, 60, KivGlobalGet(P, 60) + 1);
      KivGlobalUnlock(P, 2);
    });
  go = 1;
  for (auto &t : threads) t.join();
  // Slot 45 holds the use count: eight inits on one shared table give 8.
  EXPECT_EQ(KivGlobalGet(P, 45), 8u);
  EXPECT_EQ(KivGlobalGet(P, 60), 8u);
  threads.clear();
  for (int t = 0; t < 8; ++t) threads.emplace_back([] { KivGlobalsDestroy(); });
  for (auto &t : threads) t.join();
  EXPECT_EQ(KivGlobalGet(P, 45), 0u);
  EXPECT_EQ(KivGlobalLock(P, 0), 0);
}

std::atomic<int> gExitSum{0};
void addOnExit(KivWord v) { gExitSum += static_cast<int>(v); }

// Thread data lives in the thread table of a started process context.
using GlobalsThreadData = ProcessTest;

TEST_F(GlobalsThreadData, ThreadExitRunsDestroyFunctions) {
  gExitSum = 0;
  std::thread t([] {
    KivGlobalSetWithDestructor(T, 0, 3, addOnExit);
    KivGlobalSetWithDestructor(T, 8, 4, addOnExit);
    KivGlobalSetWithDestructor(T, 5, 0, addOnExit);
  });
  t.join();
  // The join returns after the thread has ended, so its exit work is done: 3 + 4 = 7, and the word
  // with value 0 adds nothing.
  EXPECT_EQ(gExitSum.load(), 7);
}

// Threads that park until told to go, each with word 6 set to its number.
class Parked {
 public:
  // Returns only when all n threads have set their word, so a walk started afterwards finds every
  // one of them.
  explicit Parked(int n) {
    for (int i = 1; i <= n; ++i)
      threads_.emplace_back([this, i] {
        KivGlobalSet(T, 6, static_cast<KivWord>(i));
        std::unique_lock<std::mutex> lock(m_);
        ++ready_;
        cv_.notify_all();
        // Waiting lets go of the mutex, so the other threads can report ready. It is held again on
        // return, which also guards the push into seen_.
        cv_.wait(lock, [this] { return go_; });
        // Read again after the wake-up, to pick up a value that another thread has stored in this
        // thread's word.
        seen_.push_back(KivGlobalGet(T, 6));
      });
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this, n] { return ready_ == n; });
  }
  // Must be called before the object is destroyed, since destroying a std::thread that was not
  // joined ends the program. After the joins nobody else touches seen_, so it is read without the
  // mutex.
  std::vector<KivWord> release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      go_ = true;
    }
    cv_.notify_all();
    for (auto &t : threads_) t.join();
    return seen_;
  }

 private:
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable cv_;
  int ready_ = 0;
  bool go_ = false;
  std::vector<KivWord> seen_;
};

TEST_F(GlobalsThreadData, IteratorVisitsEveryThreadsWordAndSetsIt) {
  KivGlobalSet(T, 6, 0);  // this thread has data too, with word 0
  Parked parked(3);
  KivThreadSlotIterator *it = KivThreadSlotIteratorNew(T, 6);
  ASSERT_NE(it, nullptr);
  std::multiset<KivWord> words;
  KivWord w;
  while (KivThreadSlotIteratorNext(it, &w)) {
    words.insert(w);
    // Adding 100 tells written words from original ones: 1, 2 and 3 become 101, 102 and 103, while
    // this thread's own 0 is left as it is.
    if (w != 0) KivThreadSlotIteratorSet(it, w + 100);
  }
  // An iterator that has reached its end keeps answering 0.
  EXPECT_EQ(KivThreadSlotIteratorNext(it, &w), 0);
  KivThreadSlotIteratorFree(it);
  for (KivWord v : {0, 1, 2, 3}) EXPECT_EQ(words.count(v), 1u) << v;
  std::vector<KivWord> seen = parked.release();
  EXPECT_EQ(std::multiset<KivWord>(seen.begin(), seen.end()),
            (std::multiset<KivWord>{101, 102, 103}));
  // The exited threads have left the walk.
  it = KivThreadSlotIteratorNew(T, 6);
  words.clear();
  while (KivThreadSlotIteratorNext(it, &w)) words.insert(w);
  KivThreadSlotIteratorFree(it);
  EXPECT_EQ(words.count(101) + words.count(102) + words.count(103), 0u);
}

}  // namespace
