// Many compound lists at once: started, read while their collectors append,
// stopped at random positions and dropped mid-run (some by a subscriber on
// a collector thread), then the library shut down. Every chunk is
// published at most once and freed, and no thread is left.
#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>

#include "support/Sanitizers.h"
#include "threads/CompoundTest.h"

namespace {

#if defined(KIV_TEST_TSAN)
constexpr long kRunMs = 2000;
#else
constexpr long kRunMs = 10000;
#endif

typedef ScriptedList::Step Step;

// Checks that no chunk is published twice; drops the lists handed to it,
// one per event, on the collector thread.
class StressSubscriber : public KivRDOMElement {
 public:
  void eventHandler(KivEvent &event) override {
    KivRObject *r = event.getParameters().getRealKivObj();
    auto *chunk = dynamic_cast<CountedChunk *>(r);
    KivCompoundList *drop = nullptr;
    {
      std::lock_guard<std::mutex> g(m);
      ++events;
      if (chunk == nullptr || !serials.insert(chunk->serial).second) ++twice;
      if (!toDrop.empty()) {
        drop = toDrop.back();
        toDrop.pop_back();
      }
    }
    delete drop;
  }
  void hand(KivCompoundList *list) {
    std::lock_guard<std::mutex> g(m);
    toDrop.push_back(list);
  }
  void dropLeft() {
    std::vector<KivCompoundList *> left;
    {
      std::lock_guard<std::mutex> g(m);
      left.swap(toDrop);
    }
    for (KivCompoundList *l : left) delete l;
  }

  std::mutex m;
  std::set<long> serials;
  long events = 0;
  long twice = 0;
  std::vector<KivCompoundList *> toDrop;
};

TEST(CompoundStress, ManyListsStartedReadStoppedAndDropped) {
  // A sanitizer's own thread starts with the first thread: it is counted too.
  std::thread([] {}).join();
  long const tasks = taskCount();
  long const running = kivThreadRunningCount();
  long const made = gChunksMade.load(), gone = gChunksGone.load();
  Kiv::init(0, 0);
  kivCompoundStopWait.store(5000);
  auto *subscriber = new StressSubscriber();
  KivObject handle = kivDOMHandle<KivDOMElement>(subscriber);
  KivProcess::getDispatcher().subscribe(handle,
                                        KivProcess::nameToTag(KivString("NotifyNewSearchResults")));

  std::atomic<long> lists{0};
  std::vector<std::thread> workers;
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMs);
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      std::mt19937 rng(1000u + static_cast<unsigned>(w));
      auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
      std::vector<KivCompoundList> alive;
      while (std::chrono::steady_clock::now() < end) {
        KivCompoundList c(KivFactory::getObjectStatic(kivClassCompoundList, 0L));
        int const n = pick(1, 8);
        for (int i = 0; i < n; ++i) {
          std::vector<Step> steps;
          int const chunks = pick(1, 4);
          for (int k = 0; k < chunks; ++k) steps.push_back(Step{ScriptedList::kChunk, pick(1, 20)});
          bool const endless = pick(0, 3) == 0;
          if (!endless) steps.push_back(Step{ScriptedList::kChunk, 0});
          c.addList(ScriptedList::make(steps, endless, 20));
        }
        c.start();
        lists.fetch_add(1);
        // Read the flat view while the collector appends.
        for (int r = 0; r < pick(1, 5); ++r) {
          long const size = c.size();
          for (long p = 0; p < size; p += 7) c.elementAt(p);
          c.isDone();
          std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 30)));
        }
        int const what = pick(0, 9);
        if (what < 3) {
          c.stop(pick(0, n - 1));
        } else if (what < 5) {
          c.stop();
        }
        if (what == 5 || what == 6) {
          subscriber->hand(new KivCompoundList(c));  // dropped by the subscriber
        } else if (what == 7 && alive.size() < 4) {
          alive.push_back(c);  // kept running until the end
        }
        // Otherwise the last handle goes here.
      }
      alive.clear();
    });
  }
  for (std::thread &t : workers) t.join();
  subscriber->dropLeft();
  KivProcess::getDispatcher().unsubscribe(handle);
  Kiv::destroy();
  long events = 0;
  {
    std::lock_guard<std::mutex> g(subscriber->m);
    EXPECT_EQ(subscriber->twice, 0);
    EXPECT_GT(subscriber->events, 0);
    events = subscriber->events;
  }
  handle = KivObject();  // the subscriber goes
  EXPECT_GT(lists.load(), 8);
  EXPECT_TRUE(waitFor([&] { return kivThreadRunningCount() == running; }));
  EXPECT_EQ(kivCompoundThreadsSweep(), 0);
  EXPECT_TRUE(waitFor([&] { return gChunksGone.load() - gone == gChunksMade.load() - made; }));
  EXPECT_TRUE(waitFor([&] { return taskCount() == tasks; })) << [] {
    std::string names;
    for (std::string const &n : threadNames()) names += n + " ";
    return names;
  }();
  std::printf("compound stress: %ld lists, %ld events, %ld chunks\n", lists.load(), events,
              gChunksMade.load() - made);
}

}  // namespace
