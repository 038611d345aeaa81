// Services used from many threads at once: the first events and the first
// creations of a service's class start the service once.
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivServiceBase.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "services/ServiceTest.h"

namespace {

// Each test sets up one Echo service, lets eight threads race to use it, and checks the outcome on
// the main thread after they are joined. Workers only bump an atomic tally, so the assertions need
// no locking.
constexpr int kThreads = 8;

class ServiceThreads : public ServiceTest {
 protected:
  // Runs body on kThreads threads released together.
  template <class Body>
  void together(Body body) {
    // Workers count themselves in and then spin on go, so no body starts until all eight threads
    // are running; otherwise early ones could finish before later ones began, and nothing would
    // overlap.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // The index is copied because the loop changes it while workers run; the other captures can
      // be references because join comes before return.
      threads.emplace_back([&, i] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        body(i);
        KivProcess::getCurrThread().clearErrors();
      });
    }
    while (ready.load() < kThreads) std::this_thread::yield();
    go.store(true);
    for (std::thread &t : threads) t.join();
  }
};

TEST_F(ServiceThreads, ConcurrentFirstEventsStartTheServiceOnce) {
  configure("<Echo dt=\"Service\">" + echoLibrary() +
            "<Fname version=\"1\">EchoInit</Fname></Echo>");
  std::atomic<int> answered{0};
  together([&](int) {
    KivEvent event = eventFor("Echo", "Echo");
    event.publish();
    if (event.getResponse().getRealObj() != nullptr) answered.fetch_add(1);
  });
  EXPECT_EQ(answered.load(), kThreads);
  // Two threads both running the start-up would give 2 here.
  EXPECT_EQ(echoProbe("EchoInitCalls"), 1);
  KivServiceBase_UserData *record = KivServiceBase_getUserData(tag("Echo"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->refCount, 1);
  EXPECT_EQ(record->initialised, 1);
}

TEST_F(ServiceThreads, ConcurrentFirstCreationsOfItsClassStartTheServiceOnce) {
  configure(
      "<Echo dt=\"Service\">" + echoLibrary() +
      "<Fname version=\"1\">EchoInit</Fname><RegisterClass><EchoNote/></RegisterClass></Echo>");
  KivService echo = service("Echo");
  // Done before the race, so the threads contend only in getObjectStatic.
  kivServiceDoActions(echo, 1);
  long const note = tag("EchoNote");
  std::atomic<int> made{0};
  together([&](int) {
    KivObject object = KivFactory::getObjectStatic(note, 0L, 0L);
    if (object.getRealObj() != nullptr && object.getClassID() == note) made.fetch_add(1);
  });
  EXPECT_EQ(made.load(), kThreads);
  EXPECT_EQ(echoProbe("EchoInitCalls"), 1);
  KivServiceBase_UserData *record = KivServiceBase_getUserData(tag("Echo"));
  ASSERT_NE(record, nullptr);
  // Eight creations must still leave a count of 1, not 8.
  EXPECT_EQ(record->refCount, 1);
}

}  // namespace
