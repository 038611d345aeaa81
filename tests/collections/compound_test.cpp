// Compound lists without threads: the flat view over the sub-lists, the
// position mapping, hidden entries inside sub-lists, self and no-op calls.
#include <Kiv.h>
#include <KivCompoundList.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivList.h>
#include <KivSort.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <vector>

#include "collections/elements/KivRList.h"
#include "support/StringText.h"
#include "threads/KivRCompoundList.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

namespace {

class Compound : public ::testing::Test {
 protected:
  void SetUp() override { Kiv::init(0, 0); }
  void TearDown() override { Kiv::destroy(); }

  static KivCompoundList newCompound() {
    return KivCompoundList(KivFactory::getObjectStatic(kivClassCompoundList, 0L));
  }
  static KivList newList() { return KivList(KivFactory::getObjectStatic(kivClassList, 0L)); }
  static KivDOMElement element(long v = 0) {
    KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    e.set(KivString("V"), v);
    return e;
  }
  static long v(KivDOMElement const &e) { return e.get(KivString("V")).getInteger(); }
  static bool same(KivObject const &a, KivObject const &b) {
    return a.getRealKivObj() != nullptr && a.getRealKivObj() == b.getRealKivObj();
  }
};

TEST_F(Compound, WithoutSubListsTheMappingMakesAList) {
  KivCompoundList c = newCompound();
  ASSERT_NE(c.getRealKivObj(), nullptr);
  EXPECT_EQ(c.size(), 0);
  EXPECT_EQ(c.elementAt(0).getRealKivObj(), nullptr);
  EXPECT_EQ(c.getListCount(), 0);
  EXPECT_EQ(c.remove(0L), 0);
  EXPECT_EQ(c.isDone(), 0);
  KivDOMElement e = element();
  EXPECT_EQ(c.add(e), 1);
  ASSERT_EQ(c.getListCount(), 1);
  KivList made = c.getListAt(0);
  EXPECT_EQ(made.getClassID(), kivClassList);
  EXPECT_EQ(text(made.getNodeName()), "List");
  EXPECT_TRUE(same(made.elementAt(0), e));
  EXPECT_EQ(KivCompoundList::getStaticClassID(), 0x40003);
  EXPECT_EQ(text(c.getNodeName()), "List");
  EXPECT_EQ(c.isOfType(kivClassCompoundList), 1);
  EXPECT_EQ(c.isOfType(kivClassList), 1);
  EXPECT_EQ(c.getClassID(), kivClassCompoundList);
}

TEST_F(Compound, FlatPositionsMapToSubLists) {
  KivCompoundList c = newCompound();
  KivList a = newList(), b = newList();
  KivDOMElement ea = element(1), eb = element(2), ec = element(3), ed = element(4);
  a.add(ea);
  a.add(eb);
  b.add(ec);
  c.addList(a);
  c.addList(b);
  ASSERT_EQ(c.size(), 3);
  EXPECT_TRUE(same(c.elementAt(0), ea));
  EXPECT_TRUE(same(c.elementAt(1), eb));
  EXPECT_TRUE(same(c.elementAt(2), ec));
  EXPECT_EQ(c.elementAt(3).getRealKivObj(), nullptr);
  EXPECT_EQ(c.elementAt(-1).getRealKivObj(), nullptr);
  long p = -7;
  EXPECT_TRUE(same(c.childList(2, &p), b));
  EXPECT_EQ(p, 0);
  EXPECT_TRUE(same(c.childList(3, &p), b));
  EXPECT_EQ(p, 1);
  EXPECT_TRUE(same(c.childList(1, nullptr), a));
  EXPECT_EQ(c.add(ed), 1);
  EXPECT_EQ(b.size(), 2);
  EXPECT_TRUE(same(b.elementAt(1), ed));
  EXPECT_TRUE(same(c.lastElement(), ed));
  EXPECT_EQ(c.indexOf(ec), 2);
  EXPECT_EQ(c.indexOf(ea, 1), -1);
  EXPECT_EQ(c.lastIndexOf(ea), 0);
  EXPECT_EQ(c.lastIndexOf(ed, 3), -1);
  EXPECT_EQ(c.contains(ed), 1);
  EXPECT_EQ(c.contains(element()), 0);
  EXPECT_EQ(c.capacity(), 4);
  KivList sub = c.subList(1, 3);
  ASSERT_EQ(sub.size(), 2);
  EXPECT_TRUE(same(sub.elementAt(0), eb));
  EXPECT_TRUE(same(sub.elementAt(1), ec));

  EXPECT_EQ(c.remove(-1L), 0);
  EXPECT_EQ(c.remove(c.size()), 0);
  EXPECT_EQ(c.remove(0L), 1);
  EXPECT_EQ(a.size(), 1);
  EXPECT_TRUE(same(a.elementAt(0), eb));
  c.clear();
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(b.size(), 0);
  EXPECT_EQ(c.getListCount(), 2);
}

TEST_F(Compound, HiddenSubListsAndReachingEverySubList) {
  KivCompoundList c = newCompound();
  KivList a = newList(), b = newList(), h = newList();
  a.add(element(1));
  b.add(element(2));
  h.add(element(3));
  c.addList(a);
  c.addList(h);
  c.addList(b);
  // The middle sub-list hidden among the compound list's own entries.
  kivDOMReal<KivRCompoundList>(c)->KivRList::hideElementAt(1);
  EXPECT_EQ(c.getListCount(), 2);
  EXPECT_EQ(c.size(), 2);
  EXPECT_TRUE(same(c.getListAt(1), b));
  // Sorting reaches each sub-list, never merging them.
  a.add(element(0));
  b.add(element(-5));
  KivSort byV(KivFactory::getObjectStatic(kivClassSort, 0L));
  byV.set(KivString("V"), 0L);
  c.sort(byV);
  EXPECT_EQ(v(a.elementAt(0)), 0);
  EXPECT_EQ(v(b.elementAt(0)), -5);
  EXPECT_EQ(v(c.elementAt(0)), 0);
  EXPECT_EQ(v(c.elementAt(2)), -5);
  // An empty filter handle passes nothing: every visible sub-list is
  // filtered, the hidden one is not reached.
  c.filter(KivFilter());
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(b.size(), 0);
  EXPECT_EQ(h.size(), 1);
  EXPECT_EQ(c.size(), 0);
}

// Each case on a fresh sub-list A holding x (hidden), a, b: a flat position
// reaches the entry the caller sees there.
TEST_F(Compound, RawPositionCallsReachTheVisibleEntry) {
  struct Case {
    char const *what;
    void (*step)(KivCompoundList &c, KivDOMElement &y);
    std::vector<char const *> after;  // A's raw entries, by name
  } const cases[] = {
      {"remove (0)", [](KivCompoundList &c, KivDOMElement &) { c.remove(0L); }, {"x", "b"}},
      {"add (1, y)",
       [](KivCompoundList &c, KivDOMElement &y) { c.add(1, y); },
       {"x", "a", "y", "b"}},
      {"add (5, y)",
       [](KivCompoundList &c, KivDOMElement &y) { c.add(5, y); },
       {"x", "a", "b", "y"}},
      {"hideElementAt (1)",
       [](KivCompoundList &c, KivDOMElement &) { c.hideElementAt(1); },
       {"x", "a", "b"}},
  };
  for (Case const &k : cases) {
    SCOPED_TRACE(k.what);
    KivCompoundList c = newCompound();
    KivList a = newList();
    char const *names[] = {"x", "a", "b"};
    for (char const *n : names) {
      KivDOMElement e = element();
      e.set(KivString("N"), KivString(n));
      a.add(e);
    }
    a.hideElementAt(0);
    c.addList(a);
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c.isHidden(0), 0);  // a, raw 1
    KivDOMElement y = element();
    y.set(KivString("N"), KivString("y"));
    k.step(c, y);
    a.viewHidden(1);
    std::vector<std::string> got;
    for (long p = 0; p < a.size(); ++p)
      got.push_back(text(a.elementAt(p).getString(KivString("N"))));
    std::vector<std::string> want(k.after.begin(), k.after.end());
    EXPECT_EQ(got, want);
    if (std::string(k.what) == "hideElementAt (1)") {
      EXPECT_EQ(a.isHidden(2), 1);
      EXPECT_EQ(a.isHidden(1), 0);
    }
  }
}

TEST_F(Compound, SelfAndNoOps) {
  KivCompoundList c = newCompound();
  KivList a = newList();
  c.addList(a);
  EXPECT_EQ(c.add(c), 0);
  c.add(element(1));
  c.add(element(2));
  EXPECT_EQ(c.addAll(c), 1);
  EXPECT_EQ(c.size(), 4);
  EXPECT_TRUE(same(c.elementAt(2), c.elementAt(0)));
  c.expandListAt(0);
  c.hideListAt(0);
  c.unhideListAt(0);
  c.collapseListAt(0);
  c.collapseElementAt(0);
  c.expandElementAt(0);
  c.ensureCapacity(100);
  c.setSize(0);
  c.trimToSize();
  EXPECT_EQ(c.size(), 4);
  EXPECT_EQ(c.getListCount(), 1);
  EXPECT_EQ(c.isHidden(0), 0);
  EXPECT_EQ(c.removeAll(c), 1);
  EXPECT_EQ(c.size(), 0);
  // removeAll stops with 0 at the first element it does not hold.
  KivDOMElement kept = element(3);
  c.add(kept);
  KivList other = newList();
  other.add(element(9));
  other.add(kept);
  EXPECT_EQ(c.removeAll(other), 0);
  EXPECT_EQ(c.size(), 1);
  // retainAll, removeRange, setElementAt over the flat view.
  KivList b = newList();
  c.addList(b);
  for (long i = 0; i < 4; ++i) c.add(element(10 + i));  // into b
  EXPECT_EQ(b.size(), 4);
  c.removeRange(1, 3);  // flat 2 and 3 go: b keeps 10 and 13
  ASSERT_EQ(c.size(), 3);
  EXPECT_EQ(v(c.elementAt(1)), 10);
  EXPECT_EQ(v(c.elementAt(2)), 13);
  KivDOMElement z = element(42);
  c.setElementAt(z, 2);
  EXPECT_TRUE(same(b.elementAt(1), z));
  KivList keep = newList();
  keep.add(z);
  c.retainAll(keep);
  ASSERT_EQ(c.size(), 1);
  EXPECT_TRUE(same(c.elementAt(0), z));
}

}  // namespace
