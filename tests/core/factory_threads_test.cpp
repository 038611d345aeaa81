/*
 * Runs the class registry from several threads at once: creation against registration and removal,
 * creation that blocks inside a prototype, and two requests for a class whose service still has to
 * load. Part objects carry their class ID, so a result can be matched to the ID asked for. The
 * atomics and the gate mutex bring the threads into the overlap each test needs.
 */
#include <KivFactory.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"

namespace {

// A class whose createAnother may run code that blocks.
std::mutex gGate;
// Set before the wait on the gate, so a test can tell that a creator is inside createAnother while
// it is still blocked there.
std::atomic<int> gInside{0};
std::atomic<bool> gBlockInCreate{false};

class Part : public KivRObject {
 public:
  explicit Part(long id) : id(id) {}
  KivObject createAnother() override {
    if (gBlockInCreate.load()) {
      gInside = 1;
      std::lock_guard<std::mutex> wait(gGate);
    }
    return KivObject(new Part(id));
  }
  long getClassID() override { return id; }
  long id;
};

class FactoryThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    KivFactory::init();
  }
  void TearDown() override {
    kivFactorySetServiceLoader(nullptr);
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
};

TEST_F(FactoryThreads, CreationRacesRegistrationAndUnregistration) {
  constexpr long kFirst = 0x40710;
  constexpr int kClasses = 8;
  std::atomic<bool> stop{false};
  std::atomic<long> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i) {
        long id = kFirst + (i + t) % kClasses;
        KivObject o = KivFactory::getObjectStatic(id, 0, static_cast<long>(t));
        // Null is a valid answer here, since the class may be unregistered at that moment. Only
        // objects that were made are checked.
        if (o.getRealObj() != nullptr) {
          EXPECT_EQ(o.getClassID(), id);
          EXPECT_EQ(o.getService(), t);
          ++made;
        }
      }
    });
  }
  // Each registering thread owns half of the classes, so its registrations
  // always store the handle.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        // Thread 1 works on offsets 4 to 7. At i = 1 it registers offset 5, and at i = 5, where 5
        // / 4 is odd, it unregisters the same one.
        long id = kFirst + t * (kClasses / 2) + i % (kClasses / 2);
        if ((i / (kClasses / 2)) % 2 == 0)
          KivFactory::registerInternalClass(id, new KivObject(), new Part(id));
        else
          KivFactory::unregisterClass(id);
      }
    });
  }
  // Threads 4 and 5 are the registering ones. They finish first, so the creators keep racing them
  // until the last change.
  threads[4].join();
  threads[5].join();
  stop = true;
  for (int t = 0; t < 4; ++t) threads[t].join();
  EXPECT_GT(made.load(), 0);
}

TEST_F(FactoryThreads, CreateAnotherRunsWithoutTheRegistryLock) {
  // While one thread's createAnother waits for a lock that another thread
  // holds, that thread can still use the registry.
  KivFactory::registerInternalClass(0x40720, new KivObject(), new Part(0x40720));
  gInside = 0;
  // The gate is taken before blocking is switched on, so the creator cannot slip through.
  std::unique_lock<std::mutex> held(gGate);
  gBlockInCreate = true;
  std::thread creator(
      [] { EXPECT_NE(KivFactory::getObjectStatic(0x40720, 0).getRealObj(), nullptr); });
  while (gInside.load() == 0) std::this_thread::yield();
  // If createAnother ran under the registry lock, this call would wait for the creator while the
  // creator waits for the gate held here, and neither would go on.
  KivFactory::registerClass(0x40721, 3);
  KivFactory::unregisterClass(0x40721);
  held.unlock();
  creator.join();
  gBlockInCreate = false;
}

std::atomic<int> gLoads{0};
std::atomic<bool> gSecondAsking{false};

void slowLoader(long serviceID) {
  // Counted before the waiting, because the test starts the second thread only once it sees this
  // change.
  ++gLoads;
  // Give the second thread the chance to ask while the load is under way.
  for (int i = 0; i < 1000 && !gSecondAsking.load(); ++i) std::this_thread::yield();
  // The flag is set just before the second thread calls the factory, so these yields give it time
  // to get there.
  for (int i = 0; i < 100; ++i) std::this_thread::yield();
  KivFactory::registerInternalClass(0x40730, new KivObject(), new Part(0x40730));
  (void)serviceID;
}

TEST_F(FactoryThreads, AServiceLoadsOnceWhileOthersWait) {
  KivFactory::registerClass(0x40730, 61);
  kivFactorySetServiceLoader(slowLoader);
  std::atomic<int> got{0};
  std::thread first([&] {
    if (KivFactory::getObjectStatic(0x40730, 0).getRealObj() != nullptr) ++got;
  });
  while (gLoads.load() == 0) std::this_thread::yield();
  std::thread second([&] {
    gSecondAsking = true;
    if (KivFactory::getObjectStatic(0x40730, 0).getRealObj() != nullptr) ++got;
  });
  first.join();
  second.join();
  EXPECT_EQ(got.load(), 2);
  EXPECT_EQ(gLoads.load(), 1);
}

}  // namespace
