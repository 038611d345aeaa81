// Singletons asked for first by many threads at once are made once.
#include <KivConfiguration.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/DOMTest.h"
#include "xml/KivRDOMElement.h"

namespace {

class SingletonThreads : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    KivFactory::registerInternalClass(kivClassConfiguration, new KivConfiguration(),
                                      new KivRDOMElement());
    KivProcess::init();
  }
  void TearDown() override {
    // As the stored configuration is released here, its class stays registered until afterwards.
    KivProcess::destroy();
    KivFactory::unregisterClass(kivClassConfiguration);
    DOMTest::TearDown();
  }
};

TEST_F(SingletonThreads, ConcurrentFirstUseMakesOne) {
  std::atomic<bool> go{false};
  // Each thread writes only its own element and the vector never grows, so no lock is needed; the
  // joins make the values visible to the main thread.
  std::vector<KivRObject *> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 200; ++round) {
        KivConfiguration c = KivProcess::getConfiguration();
        // Only the first round can race to make the object; the later rounds keep the slot busy.
        if (round == 0) seen[i] = c.getRealKivObj();
        // Thread 0 stores the same object again in rounds 49, 99, 149 and 199. This sets the slot
        // against the other threads' copying without changing which object they see.
        if (i == 0 && round % 50 == 49) KivProcess::setConfiguration(c);  // replace under use
      }
    });
  }
  go.store(true);
  for (std::thread &t : threads) t.join();
  for (KivRObject *o : seen) EXPECT_EQ(o, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

}  // namespace
