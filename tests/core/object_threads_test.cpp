// The per-object lock across threads: the first-share hand-over, and counts
// changed by many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/KivObjectInternals.h"
#include "object_test_classes.h"

namespace {

// A second thread takes a handle on the creator's object and, once both are
// ready, makes its first otherCalls calls while the creator makes its
// creatorCalls; answers when both are done.
template <class CreatorCall, class OtherCall>
void raceFirstShare(KivTestCounter &c, int creatorCalls, CreatorCall creatorCall, int otherCalls,
                    OtherCall otherCall) {
  std::atomic<bool> go{false};
  std::thread second([&] {
    KivTestCounter mine(c);
    while (!go.load(std::memory_order_acquire)) {
    }
    for (int i = 0; i < otherCalls; ++i) otherCall(mine);
  });
  go.store(true, std::memory_order_release);
  for (int i = 0; i < creatorCalls; ++i) creatorCall(c);
  second.join();
}

auto const increment = [](KivTestCounter &h) { h.increment(1); };
auto const slowIncrement = [](KivTestCounter &h) { h.slowIncrement(); };

}  // namespace

TEST(ObjectThreads, LockSoftBeforeAndAfterSharing) {
  KivTestCounter c(new KivRTestCounter);
  EXPECT_EQ(c.lockSoft(), 0);
  c.unlockSoft();
  EXPECT_FALSE(KivObjectInternals::hasLock(c.getRealKivObj()));
  std::thread([&] { EXPECT_EQ(c.increment(1), 1); }).join();
  EXPECT_TRUE(KivObjectInternals::shared(c.getRealKivObj()));
  EXPECT_TRUE(KivObjectInternals::hasLock(c.getRealKivObj()));
  EXPECT_EQ(c.lockSoft(), 1);
  c.unlockSoft();
  EXPECT_EQ(c.lock(), 1);
  c.unlock();
}

// The creator's unlocked calls race a second thread's first calls: the
// plain field must come out exact.
TEST(ObjectThreads, FirstShareHandOverKeepsCountsExact) {
  for (int round = 0; round < 3; ++round) {
    KivTestCounter c(new KivRTestCounter);
    raceFirstShare(c, 1000000, increment, 1000, increment);
    EXPECT_EQ(c.value(), 1001000);
  }
}

// The same race many times, with a long window inside each call: a second
// thread's first call must wait for the creator's call in progress.
TEST(ObjectThreads, FirstCallWaitsForTheCreatorsCallInProgress) {
  for (int round = 0; round < 300; ++round) {
    KivTestCounter c(new KivRTestCounter);
    raceFirstShare(c, 50, slowIncrement, 5, slowIncrement);
    ASSERT_EQ(c.value(), 55) << "round " << round;
  }
}

// Without the process barrier a creator's sections are ordered by fences
// (out of line); the hand-over holds the same way.
TEST(ObjectThreads, HandOverWithFencedCreator) {
  std::thread creator([] {
    KivBridgeThreadAttach();
    gKivBridgeThread.fastKey = 0;  // as on a kernel without membarrier
    for (int round = 0; round < 100; ++round) {
      KivTestCounter c(new KivRTestCounter);
      ASSERT_EQ(c.lockSoft(), 0);
      c.unlockSoft();
      auto bracketed = [](KivTestCounter &h) {
        h.lock();
        h.slowIncrement();
        h.unlock();
      };
      raceFirstShare(c, 50, bracketed, 5, slowIncrement);
      ASSERT_EQ(c.value(), 55) << "round " << round;
      EXPECT_EQ(c.lockSoft(), 1);
      c.unlockSoft();
    }
  });
  creator.join();
}

// A bracket that the creator opened with lockSoft holds against a thread
// that arrives in the middle of it.
TEST(ObjectThreads, CreatorBracketHoldsAgainstArrivingThread) {
  KivTestCounter c(new KivRTestCounter);
  ASSERT_EQ(c.lockSoft(), 0);
  std::atomic<bool> started{false}, done{false};
  std::thread other([&] {
    started.store(true);
    c.increment(100);
    done.store(true);
  });
  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < 200; ++i) {
    long before = c.value();
    std::this_thread::yield();
    EXPECT_EQ(c.value(), before);  // nobody else runs inside the bracket
    c.increment(1);                // nested calls do not wait
  }
  EXPECT_FALSE(done.load());
  c.unlockSoft();
  other.join();
  EXPECT_EQ(c.value(), 300);
}

TEST(ObjectThreads, SharedObjectSerialisesAllThreads) {
  KivTestCounter c(new KivRTestCounter);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        if (i % 100 == 0) {
          c.lock();
          c.nestedIncrement(1);
          c.unlock();
        } else {
          c.increment(1);
        }
      }
    });
  for (int i = 0; i < 20000; ++i) c.increment(1);
  for (auto &t : threads) t.join();
  EXPECT_EQ(c.value(), 100000);
}

TEST(ObjectThreads, ManyThreadsCopyOneHandle) {
  static std::atomic<int> gone{0};
  struct Tracked : KivRObject {
    ~Tracked() override { gone.fetch_add(1); }
  };
  gone = 0;
  KivObject *h = new KivObject(new Tracked);
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  KivObject *shared = h->newBridge();
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      KivObject mine(*shared);
      running.fetch_add(1);
      for (int i = 0; i < 100000; ++i) {
        KivObject copy(mine);
        KivObject other;
        other = copy;
      }
      (void)t;
    });
  h->freeBridge();
  for (auto &t : threads) t.join();
  EXPECT_EQ(gone.load(), 0);
  shared->freeBridge();
  EXPECT_EQ(gone.load(), 1);
}

// Aggregated objects released from several threads at once: the outer handle
// and its object go exactly once. The copies count on the object (a library
// handle class) or on the outer handle (a caller's class that implements
// methods itself); one more copy takes the object directly, so that the last
// two releases can be one of each kind.
TEST(ObjectThreads, AggregateReleasedConcurrently) {
  static std::atomic<int> destroyed{0}, realGone{0};
  struct TrackedReal : KivRObject {
    ~TrackedReal() override { realGone.fetch_add(1); }
  };
  struct Aggregate : KivObject {
    explicit Aggregate(int bridge)
        : KivObject((KivDummy *)0, (KivDummy *)kivClassObject), bridge_(bridge) {}
    int isBridge() const override { return bridge_; }
    void _destroy() override { destroyed.fetch_add(1); }
    int bridge_;
  };
  KivCreateByClassIDFunc previous =
      kivObjectSetCreateHook([](long, long, long) { return KivObject(new TrackedReal); });
  constexpr int kRounds = 1000;
  for (int bridge = 0; bridge <= 1; ++bridge) {
    SCOPED_TRACE(bridge ? "copies count on the object" : "copies count on the outer handle");
    destroyed = 0;
    realGone = 0;
    for (int round = 0; round < kRounds; ++round) {
      Aggregate *outer = new Aggregate(bridge);
      std::vector<KivObject> copies(2, KivObject(*outer));
      copies.emplace_back(outer->getRealKivObj());
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (auto &copy : copies)
        threads.emplace_back([&] {
          ready.fetch_add(1);
          while (ready.load() < (int)copies.size()) {
          }
          copy = KivObject();
        });
      for (auto &t : threads) t.join();
      ASSERT_EQ(destroyed.load(), round + 1);
      ASSERT_EQ(realGone.load(), round + 1);
    }
  }
  kivObjectSetCreateHook(previous);
}
