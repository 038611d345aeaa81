// Sorting and filtering lists shared between threads: each sort and filter
// runs whole under its list's lock, and two lists sort at once.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivList.h>
#include <KivSort.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRList.h"
#include "events/KivREvent.h"
#include "support/DOMTest.h"
#include "xml/KivDOMInternals.h"

namespace {

// Goes to appendExpression as the part between the child name V and the value 5.
enum : long { kTagGt = 0x4003d };

// Fixture for lists used by several threads. The classes are registered before a test starts its
// threads, and unregistered only after those threads have been joined.
class ListSortThreads : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivListClassesRegister();
    kivEventClassesRegister();
  }
  void TearDown() override {
    for (long id : {kivClassEvent, kivClassParameters, kivClassFilter, kivClassCollection,
                    kivClassSort, kivClassRepeatingList, kivClassList})
      KivFactory::unregisterClass(id);
    DOMTest::TearDown();
  }
  KivDOMElement entry(long v) {
    KivDOMElement e = doc.createElement(KivString("E"));
    e.set(KivString("V"), v);
    return e;
  }
  static KivSort byV() {
    KivSort s(KivFactory::getObjectStatic(kivClassSort, 0L));
    s.set(KivString("V"), 0L);
    return s;
  }
  // The V values of every entry, in raw order (under the list's lock: the
  // threads have ended).
  static std::vector<long> values(KivList const &list) {
    std::vector<long> out;
    KivRList *r = kivDOMReal<KivRList>(list);
    for (long i = 0; i < r->getSize(); ++i)
      out.push_back(kivDOMHandle<KivDOMElement>(r->_rawEntry(i)->getObject())
                        .get(KivString("V"))
                        .getInteger());
    return out;
  }
};

TEST_F(ListSortThreads, TwoListsSortAtOnce) {
  int const n = 500;
  std::vector<KivList> lists;
  for (int k = 0; k < 2; ++k) {
    KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
    // 7919 shares no factor with 500, so i * 7919 % 500 takes each value from 0 to 499 once,
    // starting 0, 419, 338. Adding k * 13 only shifts the sequence, which is why the end check can
    // expect v[i] == i.
    for (int i = 0; i < n; ++i) list.add(entry((i * 7919 + k * 13) % n));
    lists.push_back(list);
  }
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k) {
    // k is captured by value because the loop goes on changing it while the thread runs; lists is
    // shared by reference.
    threads.emplace_back([&, k] {
      KivSort const order = byV();
      for (int round = 0; round < 20; ++round) {
        lists[k].sort(order);
        // The smallest moved to the end: the next sort has work to do.
        KivDOMElement first = lists[k].elementAt(0);
        // The handle in first keeps the element alive between its removal and the add that puts it
        // back.
        lists[k].remove(0L);
        lists[k].add(first);
      }
      // Each round ends with its smallest entry at the back, so one more sort is needed before the
      // order is checked.
      lists[k].sort(order);
    });
  }
  for (std::thread &t : threads) t.join();
  for (KivList const &list : lists) {
    std::vector<long> const v = values(list);
    ASSERT_EQ(v.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(v[i], i);
  }
}

TEST_F(ListSortThreads, AddingWhileAnotherThreadSortsAndFilters) {
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  int const first = 200;
  int const added = 400;
  for (int i = 0; i < first; ++i) list.add(entry(first - i));
  std::vector<KivDOMElement> made;
  // The elements are made before either thread starts, so the document is not used from two
  // threads. Their values, 1000 to 1399, do not overlap the 1 to 200 already in the list.
  for (int i = 0; i < added; ++i) made.push_back(entry(1000 + i));
  std::atomic<bool> done{false};
  std::thread adder([&] {
    for (KivDOMElement const &e : made) EXPECT_EQ(list.add(e), 1);
    done = true;
  });
  std::thread sorter([&] {
    KivSort const order = byV();
    KivFilter all(KivFactory::getObjectStatic(kivClassFilter, 0L));
    KivFilter some(KivFactory::getObjectStatic(kivClassFilter, 0L));
    some.appendExpression(KivString("V"), kTagGt, KivString("5"));
    // Runs at least 5 rounds even if the adder is already done, and stops at 40 even if it is not.
    for (int round = 0; round < 40 && (!done || round < 5); ++round) {
      list.sort(order);
      list.filter(round % 2 == 0 ? some : all);
    }
    // The loop may end on a round that filtered with some. A last pass with the empty filter makes
    // every entry visible again, so that size() counts all 600.
    list.filter(all);
  });
  adder.join();
  sorter.join();
  EXPECT_EQ(list.size(), first + added);
  std::vector<long> const v = values(list);
  // Only the number of times each value occurs is checked, not the order, because entries may be
  // added after the last sort. A lost entry would count 0 and a doubled one 2.
  std::multiset<long> seen(v.begin(), v.end());
  for (int i = 1; i <= first; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
  for (int i = 0; i < added; ++i) EXPECT_EQ(seen.count(1000 + i), 1u) << i;
}

}  // namespace
