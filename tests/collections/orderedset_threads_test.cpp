#include <KivOrderedSet.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "collections/KivROrderedSet.h"
#include "support/TestNumber.h"

namespace {

int byValue(void *a, void *b) {
  return valueOf(*static_cast<KivObject *>(a)) < valueOf(*static_cast<KivObject *>(b));
}

// Threads sharing one set: its calls are serialised by the set's lock.
TEST(OrderedSetThreads, ConcurrentPutsAndRemoves) {
  KivOrderedSet set(new KivROrderedSet());
  set.setComparator(byValue);
  int const threads = 4, each = 300;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&set, t] {
      for (int i = 0; i < each; ++i) {
        KivObject n(new TestNumber(i * threads + t));
        set.put(n);
        if (i % 3 == 0) set.remove(n);
      }
    });
  }
  for (std::thread &w : workers) w.join();
  EXPECT_EQ(set.size(), threads * (each - each / 3));
  KivOrderedSetIterator it = set.begin();
  int last = -1;
  long seen = 0;
  for (KivObject e = it.get(); e.getRealObj() != nullptr; e = it.nextElement()) {
    EXPECT_LT(last, valueOf(e));
    last = valueOf(e);
    ++seen;
  }
  EXPECT_EQ(seen, set.size());
}

}  // namespace
