// Lists: entries and view flags, raw and visible positions, self-reference,
// clones and the parent collection.
#include <KivCollection.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNodeList.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRList.h"
#include "events/KivRDispatcher.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

namespace {

// A list whose test code sets entry flags the list itself never sets.
class TestRList : public KivRList {
 public:
  // Lets cloneNode produce a TestRList, which the clone test checks by casting the copy.
  KivObject createAnother() override { return KivObject(new TestRList()); }
  void setFlags(long raw, uint32_t flags) {
    _rawEntry(raw)->setFlags(flags);
    // The flags were written straight into the entry, so the list has to be told; positions it
    // worked out from the old flags would otherwise be stale.
    _entriesChanged();
  }
  int remove(long index) override {
    // Counting in the override shows which list operations reach remove through the virtual call.
    ++removals;
    return KivRList::remove(index);
  }
  int removals = 0;
};

// An element that reads a list's state from its destructor.
class WatchingRElement : public KivRDOMElement {
 public:
  // The list is held as a plain pointer, because a handle would form a cycle with the list that
  // holds this element. Both the list and the counter must outlive the element.
  explicit WatchingRElement(KivRList *list, long *seen) : _list(list), _seen(seen) {}
  // Records the size the list reports at the moment of release, which tells whether the entry had
  // already been taken out.
  ~WatchingRElement() override { *_seen = _list->getSize(); }

 private:
  KivRList *_list;
  long *_seen;
};

typedef std::vector<std::string> Names;

class ListTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivListClassesRegister();
  }
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  KivList newList() { return KivList(KivFactory::getObjectStatic(kivClassList, 0L)); }
  // A list holding new elements with the names given.
  KivList listOf(std::vector<char const *> const &names) {
    KivList list = newList();
    for (char const *n : names) list.add(element(n));
    return list;
  }
  static KivRList *real(KivList const &list) { return kivDOMReal<KivRList>(list); }
  // Names of the visible elements, by elementAt.
  static Names visible(KivList const &list) {
    Names out;
    for (long i = 0; i < list.size(); ++i) out.push_back(text(list.elementAt(i).getNodeName()));
    return out;
  }
  // Names of every entry in raw order.
  static Names raw(KivList const &list) {
    Names out;
    KivRList *r = real(list);
    for (long i = 0; i < r->getSize(); ++i)
      out.push_back(text(kivDOMHandle<KivDOMElement>(r->_rawEntry(i)->getObject()).getNodeName()));
    return out;
  }
  // Reads the whole flag word at a raw position. In these tests 1 is hidden, 2 collapsed, 4
  // filtered, 8 root-most and 16 has children.
  static uint32_t flags(KivList const &list, long rawIndex) {
    return real(list)->_rawEntry(rawIndex)->flags();
  }
};

TEST_F(ListTest, NewListIsEmptyAndNamedList) {
  KivList list = newList();
  ASSERT_NE(real(list), nullptr);
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(list.isEmpty(), 1);
  EXPECT_EQ(list.elementAt(0).getRealObj(), nullptr);
  EXPECT_EQ(list.firstElement().getRealObj(), nullptr);
  EXPECT_EQ(list.lastElement().getRealObj(), nullptr);
  KivDOMElement a = element("A");
  EXPECT_EQ(list.indexOf(a), -1);
  EXPECT_EQ(list.lastIndexOf(a), -1);
  EXPECT_EQ(text(list.getNodeName()), "List");
  // An empty list still answers 1 here, so hasChildNodes does not tell whether it has entries.
  EXPECT_EQ(list.hasChildNodes(), 1);
  EXPECT_EQ(list.getClassID(), kivClassList);
  EXPECT_EQ(list.getKivClassID(), kivClassList);
  EXPECT_EQ(list.isOfType(kivClassList), 1);
  EXPECT_EQ(list.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(list.isOfType(kivClassArray), 0);
  EXPECT_EQ(KivList(list.createAnother()).size(), 0);
}

TEST_F(ListTest, NullListAnswersEmpty) {
  KivList none;
  EXPECT_EQ(none.add(element("A")), 0);
  EXPECT_EQ(none.size(), 0);
  // A null list answers 0, not the -1 of a real list that lacks the element, so 0 alone does not
  // prove a match.
  EXPECT_EQ(none.indexOf(element("A")), 0);
  EXPECT_EQ(none.getParentCollection().getRealObj(), nullptr);
  // A handle of the list class on an element that is no list.
  KivList wrong(element("A"));
  EXPECT_EQ(wrong.add(element("B")), 0);
  EXPECT_EQ(wrong.size(), 0);
}

TEST_F(ListTest, HiddenEntriesAndTheVisibleView) {
  KivList list = listOf({"A", "B"});
  KivDOMElement a = list.elementAt(0);
  // hideElementAt takes a raw position. The entry stays in the list: getSize() remains 2 while
  // size() drops to 1, and searches no longer find A.
  list.hideElementAt(0);
  EXPECT_EQ(list.size(), 1);
  EXPECT_EQ(text(list.elementAt(0).getNodeName()), "B");
  EXPECT_EQ(real(list)->getSize(), 2);
  EXPECT_EQ(list.isHidden(0), 1);
  EXPECT_EQ(list.isHidden(1), 0);
  EXPECT_EQ(list.indexOf(a), -1);
  EXPECT_EQ(list.contains(a), 0);
  // Visible position: A is hidden, so 0 is B.
  list.collapseElementAt(0);
  EXPECT_EQ(flags(list, 0), 1u);
  EXPECT_EQ(flags(list, 1), 2u);
  list.expandElementAt(0);
  EXPECT_EQ(flags(list, 1), 0u);
  // Hidden entries now count as visible, but their flags stay. That is why A has to be unhidden
  // after the view is switched back.
  list.viewHidden(1);
  EXPECT_EQ(list.size(), 2);
  EXPECT_EQ(list.elementAt(0), a);
  list.viewHidden(0);
  list.unhideElementAt(0);
  EXPECT_EQ(list.size(), 2);
  // Raw positions outside the range change nothing and answer 0.
  list.hideElementAt(-1);
  list.hideElementAt(2);
  // Cut to 32 bits this position would be 0 and would hide A. Positions have to be range-checked
  // at full width.
  list.hideElementAt((1L << 32) + 0);
  EXPECT_EQ(list.size(), 2);
  EXPECT_EQ(list.isHidden(-1), 0);
  EXPECT_EQ(list.isHidden(1L << 32), 0);
}

TEST_F(ListTest, FlagReadersAnswerTheFlagsOwnValue) {
  auto *r = new TestRList();
  KivList list = kivDOMHandle<KivList>(r);
  list.add(element("A"));
  list.add(element("B"));
  r->setFlags(0, 4 | 8 | 16 | 1);
  // The readers return the masked bit itself, here 4, 8 and 16, so a caller must test for non-zero
  // and not compare with 1.
  EXPECT_EQ(list.isFiltered(0), 4);
  EXPECT_EQ(list.isRootMost(0), 8);
  EXPECT_EQ(list.hasChildren(0), 16);
  EXPECT_EQ(list.isHidden(0), 1);
  EXPECT_EQ(list.isFiltered(1), 0);
  EXPECT_EQ(list.isFiltered(2), 0);
  // A filtered entry is not visible, even with viewHidden on.
  list.viewHidden(1);
  EXPECT_EQ(visible(list), Names({"B"}));
}

TEST_F(ListTest, RawPositions) {
  KivList list = listOf({"A", "B"});
  EXPECT_EQ(list.remove(-1L), 0);
  EXPECT_EQ(list.remove(2L), 0);
  // An insert position past the end appends, and a negative one inserts at the front. Removal is
  // stricter: outside the range it answers 0 and changes nothing.
  EXPECT_EQ(list.add(5, element("X")), 1);
  EXPECT_EQ(raw(list), Names({"A", "B", "X"}));
  EXPECT_EQ(list.add(-2, element("Y")), 1);
  EXPECT_EQ(raw(list), Names({"Y", "A", "B", "X"}));
  list.insertElementAt(element("Z"), 1);
  EXPECT_EQ(raw(list), Names({"Y", "Z", "A", "B", "X"}));
  // Cut to 32 bits the position would be 1, and W would land after Y. It counts as past the end,
  // so W is appended.
  EXPECT_EQ(list.add((1L << 32) + 1, element("W")), 1);
  EXPECT_EQ(raw(list).back(), "W");
  EXPECT_EQ(list.elementAt(1L << 32).getRealObj(), nullptr);
  EXPECT_EQ(list.elementAt((1L << 32) + 1).getRealObj(), nullptr);
  EXPECT_EQ(list.remove((1L << 32) + 1), 0);
  EXPECT_EQ(list.add(KivDOMElement()), 0);
  EXPECT_EQ(list.add(0, KivDOMElement()), 0);
  // A list refuses to become its own entry, just as it refuses a null element.
  EXPECT_EQ(list.add(list), 0);
  EXPECT_EQ(list.removeElementAt(0), 1);
  EXPECT_EQ(raw(list), Names({"Z", "A", "B", "X", "W"}));
}

TEST_F(ListTest, RemoveRange) {
  struct Case {
    long from, to;
    Names left;
  } const cases[] = {
      {1, 3, {"A", "B"}},           {2, 2, {"A", "B", "C", "D"}}, {3, 1, {"A", "B", "C", "D"}},
      {0, 0x7FFFFFFF, {"A"}},       {-1, 1, {"C", "D"}},          {-5, 0x7FFFFFFF, {}},
      {4, 9, {"A", "B", "C", "D"}},
  };
  for (Case const &c : cases) {
    KivList list = listOf({"A", "B", "C", "D"});
    // The entry at from stays and the one at to goes: 1 to 3 removes raw 2 and 3 and leaves A and
    // B. Passing -1 as from is therefore the way to include entry 0.
    list.removeRange(c.from, c.to);
    EXPECT_EQ(raw(list), c.left) << c.from << ".." << c.to;
  }
}

TEST_F(ListTest, SearchesFromAStart) {
  KivList list = listOf({"A", "B", "A", "C"});
  KivDOMElement a = list.elementAt(0);
  list.add(a);  // A B A C A, entries 0 and 4 the same element
  EXPECT_EQ(list.indexOf(a), 0);
  // The start position is included in a forward search; from 1 it passes B, the other A and C and
  // finds the same element at 4.
  EXPECT_EQ(list.indexOf(a, 1), 4);
  EXPECT_EQ(list.indexOf(a, -3), 0);
  EXPECT_EQ(list.indexOf(a, 5), -1);
  EXPECT_EQ(list.lastIndexOf(a), 4);
  EXPECT_EQ(list.lastIndexOf(a, 4), 0);  // from start - 1 down
  EXPECT_EQ(list.lastIndexOf(a, 1), 0);
  // A backward search begins one below its start, so a start of 0 leaves nothing to look at. A
  // start beyond the end begins at the last entry.
  EXPECT_EQ(list.lastIndexOf(a, 0), -1);
  EXPECT_EQ(list.lastIndexOf(a, 1L << 40), 4);
  EXPECT_EQ(list.indexOf(KivDOMElement()), -1);
  // Identity, not equal content.
  EXPECT_EQ(list.contains(element("A")), 0);
  EXPECT_EQ(list.contains(a), 1);
  EXPECT_EQ(list.lastElement(), a);
  EXPECT_EQ(list.firstElement(), a);
  EXPECT_EQ(list.capacity(), 5);
  list.ensureCapacity(100);
  // The capacity and size calls have no effect on the entries: setSize(0) does not empty the list,
  // and size() is still 5.
  list.setSize(0);
  list.trimToSize();
  EXPECT_EQ(list.size(), 5);
  EXPECT_EQ(list.readNext(50).getRealObj(), nullptr);
  EXPECT_EQ(list.readPrevious(50).getRealObj(), nullptr);
}

TEST_F(ListTest, ContainsAll) {
  KivList list = listOf({"A", "B"});
  KivList other = newList();
  // An empty list is contained in any list, so the answer is 1.
  EXPECT_EQ(list.containsAll(other), 1);
  other.add(list.elementAt(1));
  EXPECT_EQ(list.containsAll(other), 1);
  other.add(element("C"));
  EXPECT_EQ(list.containsAll(other), 0);
  EXPECT_EQ(list.containsAll(list), 1);
}

// Operations that take a count or position from the visible view and act
// on raw positions, over A (hidden), B, C.
class HiddenListTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    list = listOf({"A", "B", "C"});
    list.hideElementAt(0);
  }
  void TearDown() override {
    // gtest destroys fixture members after TearDown, so without this the list would outlive what
    // the base class tears down.
    list = KivList();
    ListTest::TearDown();
  }
  KivList list;
};

TEST_F(HiddenListTest, RemoveOfAnElementRemovesThatElement) {
  // B is at visible 0 but raw 1. Using the visible position as a raw one would remove the hidden A
  // instead.
  KivDOMElement b = list.elementAt(0);
  EXPECT_EQ(list.remove(b), 1);
  EXPECT_EQ(raw(list), Names({"A", "C"}));
  EXPECT_EQ(list.remove(b), 0);
  EXPECT_EQ(list.removeElement(list.elementAt(0)), 1);
  EXPECT_EQ(raw(list), Names({"A"}));
}

TEST_F(HiddenListTest, ClearAndRemoveAllEmptyTheList) {
  // Clearing has to reach the hidden A as well, so it cannot go by size(), which is 2 here while
  // three entries exist.
  list.clear();
  EXPECT_EQ(real(list)->getSize(), 0);
  list.add(element("X"));
  list.hideElementAt(0);
  list.removeAll();
  EXPECT_EQ(real(list)->getSize(), 0);
}

TEST_F(HiddenListTest, RetainAllKeepsOnlyWhatOtherHolds) {
  KivList other = newList();
  // Visible position 1 is C, as A is hidden.
  other.add(list.elementAt(1));
  list.retainAll(KivList());  // the null object: nothing to compare, nothing removed
  EXPECT_EQ(raw(list), Names({"A", "B", "C"}));
  list.retainAll(other);
  // A is dropped although it is hidden, because other does not hold it. C keeps its own clear
  // flags and does not inherit A's.
  EXPECT_EQ(raw(list), Names({"C"}));
  EXPECT_EQ(flags(list, 0), 0u);
}

TEST_F(HiddenListTest, AddAllAppendsAtTheRawEnd) {
  KivList other = listOf({"X", "Y"});
  EXPECT_EQ(list.addAll(other), 1);
  EXPECT_EQ(raw(list), Names({"A", "B", "C", "X", "Y"}));
  // The position is raw, so P goes between A and B; visible position 1 would have put it between B
  // and C.
  EXPECT_EQ(list.addAll(1, listOf({"P"})), 1);
  EXPECT_EQ(raw(list), Names({"A", "P", "B", "C", "X", "Y"}));
  EXPECT_EQ(list.addAll(newList()), 1);
  // Another list's own hidden entries are not added.
  other.hideElementAt(0);
  list.addAll(other);
  EXPECT_EQ(raw(list).back(), "Y");
  // Six entries plus one: only the visible Y of other is added, not the hidden X.
  EXPECT_EQ(raw(list).size(), 7u);
}

TEST_F(HiddenListTest, ApplyResultsFromTheStartChild) {
  list.set(0x400CDL, 1L);  // the Start child
  KivList results = listOf({"P", "Q", "X"});
  list.collapseElementAt(1);  // C
  // Start applies to both lists. Visible position 1 is C, which is replaced by result 1, Q; result
  // 2, X, has no entry left to replace and is appended. P, at position 0, is skipped.
  list.applyResults(results);
  EXPECT_EQ(raw(list), Names({"A", "B", "Q", "X"}));
  EXPECT_EQ(flags(list, 0), 1u);  // A still hidden
  EXPECT_EQ(flags(list, 2), 2u);  // Q took C's entry and flags
  KivList none;
  list.applyResults(none);
  EXPECT_EQ(raw(list).size(), 4u);
}

TEST_F(ListTest, ApplyResultsWithoutStartBeginsAtZero) {
  KivList list = listOf({"A", "B"});
  KivList results = listOf({"P", "Q", "R"});
  // Without a Start child the replacement begins at 0: P and Q take the places of A and B, and R
  // is appended.
  list.applyResults(results);
  EXPECT_EQ(raw(list), Names({"P", "Q", "R"}));
}

TEST_F(ListTest, SetElementAtKeepsTheFlags) {
  KivList list = listOf({"A", "B"});
  list.collapseElementAt(1);
  KivDOMElement x = element("X");
  list.setElementAt(x, 1);
  EXPECT_EQ(list.elementAt(1), x);
  EXPECT_EQ(flags(list, 1), 2u);
  // Position 2 is just past the end, and the next two calls pass a null element and the list
  // itself. None of the three changes an entry.
  list.setElementAt(x, 2);
  list.setElementAt(KivDOMElement(), 0);
  list.setElementAt(list, 0);
  EXPECT_EQ(raw(list), Names({"A", "X"}));
}

TEST_F(ListTest, SelfReference) {
  KivList list = listOf({"A", "B"});
  // Only the entries present at the start are copied. A loop that followed the growing list would
  // never reach its end.
  EXPECT_EQ(list.addAll(list), 1);
  EXPECT_EQ(raw(list), Names({"A", "B", "A", "B"}));
  EXPECT_EQ(list.addAll(1, list), 1);
  // The four entries A, B, A, B go in as a block after the first A, followed by the old B, A, B.
  EXPECT_EQ(raw(list), Names({"A", "A", "B", "A", "B", "B", "A", "B"}));
  EXPECT_EQ(list.add(list), 0);
  list.insertElementAt(list, 0);
  EXPECT_EQ(list.size(), 8);
  EXPECT_EQ(list.removeAll(list), 1);
  EXPECT_EQ(list.size(), 0);
}

TEST_F(ListTest, RemoveAllOfAnotherList) {
  KivList list = listOf({"A", "B", "C"});
  KivList other = newList();
  other.add(element("missing"));
  other.add(list.elementAt(0));
  // One element that the list lacks makes the call answer 0 and remove nothing, even though A is
  // in both lists.
  EXPECT_EQ(list.removeAll(other), 0);
  EXPECT_EQ(raw(list), Names({"A", "B", "C"}));
  KivList some = newList();
  some.add(list.elementAt(2));
  some.add(list.elementAt(0));
  EXPECT_EQ(list.removeAll(some), 1);
  EXPECT_EQ(raw(list), Names({"B"}));
  EXPECT_EQ(list.removeAll(newList()), 1);
}

TEST_F(ListTest, SubList) {
  KivList list = listOf({"A", "B", "C", "D"});
  list.hideElementAt(1);
  list.collapseElementAt(0);
  // A start after the end gives a new empty list, not null and not the list itself.
  KivList empty = list.subList(2, 1);
  ASSERT_NE(real(empty), nullptr);
  EXPECT_NE(empty, list);
  EXPECT_EQ(empty.size(), 0);
  KivList all = list.subList(0, list.size());
  ASSERT_EQ(all.size(), 3);
  for (long i = 0; i < 3; ++i) {
    EXPECT_EQ(all.elementAt(i), list.elementAt(i));
    // The new list holds the same elements but not their flags: A is collapsed in list and has no
    // flags here.
    EXPECT_EQ(flags(all, i), 0u);
  }
  // Positions are visible ones and the end is left out. The start -4 counts as 0, so visible 0 and
  // 1 are taken, A and C, with B hidden between them.
  EXPECT_EQ(visible(list.subList(-4, 2)), Names({"A", "C"}));
  EXPECT_EQ(visible(list.subList(1, 0x7FFFFFFF)), Names({"C", "D"}));
}

TEST_F(ListTest, CloneNode) {
  KivList list = listOf({"A", "B", "C"});
  list.hideElementAt(1);
  list.setAttribute(KivString("k"), KivString("v"));
  KivList deep(list.cloneNode(1));
  ASSERT_NE(real(deep), nullptr);
  // A deep clone copies only the visible entries, as new elements with clear flags. The attribute
  // k is not carried over.
  EXPECT_EQ(visible(deep), Names({"A", "C"}));
  EXPECT_NE(deep.elementAt(0), list.elementAt(0));
  EXPECT_EQ(flags(deep, 0), 0u);
  EXPECT_EQ(deep.hasAttribute(KivString("k")), 0);
  // Only the value 1 copies entries; 2 and -1 give an empty list just as 0 does.
  for (int d : {0, 2, -1}) {
    KivList shallow(list.cloneNode(d));
    EXPECT_EQ(real(shallow)->getSize(), 0) << d;
    EXPECT_EQ(text(shallow.getNodeName()), "List");
  }
  list.setNodeName(KivString("Renamed"));
  EXPECT_EQ(text(KivList(list.cloneNode(0)).getNodeName()), "Renamed");
  // A derived class clones into its own class.
  KivList derived = kivDOMHandle<KivList>(new TestRList());
  derived.add(element("A"));
  KivList copy(derived.cloneNode(1));
  EXPECT_NE(kivDOMReal<TestRList>(copy), nullptr);
  EXPECT_EQ(copy.size(), 1);
}

TEST_F(ListTest, CloneOfAListHeldThroughItsOwnElementEnds) {
  KivList list = newList();
  KivDOMElement r = element("R");
  list.add(r);
  r.appendChild(list);  // R holds L, L holds R
  KivList copy(list.cloneNode(1));
  ASSERT_EQ(copy.size(), 1);
  KivDOMElement rCopy = copy.elementAt(0);
  EXPECT_NE(rCopy, r);
  KivList inner(rCopy.getFirstChild());
  ASSERT_NE(real(inner), nullptr);
  // Copying the list copies R, whose child is the same list again. That inner copy is left empty,
  // which ends the recursion.
  EXPECT_EQ(inner.size(), 0);
  r.removeChild(list);  // breaks the cycle for the release
  rCopy.removeChild(inner);
}

// The search by name steps into a list's entries before its children.
TEST_F(ListTest, SearchByNameFindsEntriesBeforeChildren) {
  KivDOMElement r = element("R");
  KivList list = newList();
  r.appendChild(list);
  KivDOMElement x1 = element("x");
  list.add(x1);
  KivDOMElement x2 = element("x");
  // appendChild makes x2 a child node, apart from the entries that add puts in. The search finds
  // both, with the entry first.
  list.appendChild(x2);
  KivDOMNodeList found = r.getElementsByTagName(KivString("x"));
  ASSERT_EQ(found.getLength(), 2);
  EXPECT_EQ(found.item(0), x1);
  EXPECT_EQ(found.item(1), x2);
  list.removeChild(x2);
  EXPECT_EQ(found.getLength(), 2);  // a result list does not follow the tree
  // Hidden entries are not searched; depth 1 stops at the list itself.
  list.hideElementAt(0);
  EXPECT_EQ(r.getElementsByTagName(KivString("x")).getLength(), 0);
  list.unhideElementAt(0);
  // Depth 1 covers the list as a child of R, and depth 2 goes on to its entries, where x1 is.
  EXPECT_EQ(r.getElementsByTagName(KivString("x"), 1).getLength(), 0);
  EXPECT_EQ(r.getElementsByTagName(KivString("x"), 2).getLength(), 1);
}

TEST_F(ListTest, SearchAndCloneEndWhenAListHoldsItsOwnParent) {
  KivDOMElement r = element("R");
  KivList list = newList();
  r.appendChild(list);
  list.add(element("x"));
  list.add(r);  // R holds L, and L holds R
  // Below L's own child, another list holding L.
  KivList inner = newList();
  list.appendChild(inner);
  inner.add(list);
  // The list can be reached from R, from its own entry R and from inner, yet x is found once, so a
  // list already being searched is not entered again.
  EXPECT_EQ(r.getElementsByTagName(KivString("x")).getLength(), 1);
  EXPECT_EQ(r.getElementsByTagName(KivString("R")).getLength(), 1);
  KivList copy(list.cloneNode(1));
  EXPECT_EQ(copy.size(), 2);
  // Emptying both lists releases the handles that lead back to the list and to R; without that the
  // objects would keep each other alive.
  inner.clear();
  list.clear();  // breaks the cycles for the release
}

// A collection class of the test (the collection's own class comes later).
class TestRCollection : public KivRDOMElement {
 public:
  long getClassID() override { return kivClassCollection; }
  int isOfType(long classID) override {
    // Answering 1 for the collection class lets an object of this class count as a collection. The
    // plain element in the tests below does not, and is turned down.
    return classID == kivClassCollection ? 1 : KivRDOMElement::isOfType(classID);
  }
  KivObject createAnother() override { return KivObject(new TestRCollection()); }
};

// What the answering dispatcher was asked, and what it answers: the first
// child of a "Collection" child of the parameters (none when empty).
std::vector<std::string> gAsked;
KivDOMElement gAnswer;

class AnsweringDispatcher : public KivRDispatcher {
 public:
  KivObject createAnother() override { return KivObject(new AnsweringDispatcher()); }
  void publish(KivDOMElement &action, KivDOMElement &eventObject,
               KivDOMElement &parameters) override {
    // Records the name of the action's first child and of the event object, for example
    // "GetParentCollection List".
    gAsked.push_back(text(action.getFirstChild().getNodeName()) + " " +
                     text(eventObject.getNodeName()));
    // With no answer set the parameters stay untouched, which gives the tests their unanswered
    // case. The request is recorded first, so it still counts.
    if (gAnswer.getRealObj() == nullptr) return;
    KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
    KivDOMElement holder = doc.createElement(KivString("Collection"));
    holder.appendChild(gAnswer);
    parameters.appendChild(holder);
  }
};

class ParentCollectionTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    gAsked.clear();
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new AnsweringDispatcher());
    KivFactory::registerInternalClass(kivClassParameters, new KivDOMElement(),
                                      new KivRDOMElement(kivClassParameters));
    KivFactory::registerInternalClass(kivClassCollection, new KivDOMElement(),
                                      new TestRCollection());
    // The answering dispatcher has to be in the factory before the process is initialised, and the
    // list is created after both.
    KivProcess::init();
    list = listOf({"A"});
  }
  void TearDown() override {
    // gAnswer is global and would carry its element into the next test, so it is released here,
    // before the process is destroyed.
    gAnswer = KivDOMElement();
    list = KivList();
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    KivFactory::unregisterClass(kivClassDispatcher);
    ListTest::TearDown();
  }
  KivList list;
};

TEST_F(ParentCollectionTest, TheAnsweredCollection) {
  gAnswer = kivDOMHandle<KivDOMElement>(new TestRCollection());
  KivCollection c = list.getParentCollection();
  // The same object comes back, not a copy.
  EXPECT_EQ(c, gAnswer);
  EXPECT_EQ(gAsked, std::vector<std::string>({"GetParentCollection List"}));
}

TEST_F(ParentCollectionTest, NoCollectionAnsweredGivesANewOne) {
  struct Case {
    char const *what;
    bool publish;
    bool answer;  // a plain element, which is no collection
    size_t asked;
  } const cases[] = {
      {"unanswered", true, false, 1},
      {"not a collection", true, true, 1},
      {"publishing disabled", false, true, 0},
  };
  for (Case const &c : cases) {
    gAsked.clear();
    // The disabled case sets an answer too, so an empty gAsked shows that the dispatcher was not
    // consulted at all.
    gAnswer = c.answer ? element("NotACollection") : KivDOMElement();
    c.publish ? list.enablePublish() : list.disablePublish();
    KivCollection got = list.getParentCollection();
    ASSERT_NE(got.getRealObj(), nullptr) << c.what;
    EXPECT_NE(got, gAnswer) << c.what;
    EXPECT_EQ(got.isOfType(kivClassCollection), 1) << c.what;
    // The new collection has node ID 0 and is a different object from the rejected answer.
    EXPECT_EQ(got.getNodeID(), 0) << c.what;
    EXPECT_EQ(gAsked.size(), c.asked) << c.what;
  }
}

TEST_F(ListTest, ParentCollectionWithoutACollectionClassIsAnElement) {
  KivList list = listOf({"A"});
  list.disablePublish();
  KivCollection c = list.getParentCollection();
  ASSERT_NE(c.getRealObj(), nullptr);
  EXPECT_EQ(c.getNodeID(), 0);
}

TEST_F(ListTest, DefinedOperationsGoThroughTheListsOwnTable) {
  // The plain pointer gives access to the removal count; it stays valid because the handle made
  // next keeps the object alive.
  auto *r = new TestRList();
  KivList list = kivDOMHandle<KivList>(r);
  for (char const *n : {"A", "B", "C"}) list.add(element(n));
  list.clear();
  // clear() calls the overridden remove once for each of the three entries, so a derived class
  // sees every removal.
  EXPECT_EQ(r->removals, 3);
  list.add(element("A"));
  // With from at -1 and to at 0 this removes raw entry 0, which adds the fourth counted call.
  list.removeRange(-1, 0);
  EXPECT_EQ(r->removals, 4);
}

TEST_F(ListTest, AnElementReleasedByTheListFindsItWhole) {
  KivList list = listOf({"A", "B"});
  KivRList *r = real(list);
  long seen = -1;
  // No other handle to the element is kept, so the list's reference is the last one and removing
  // the entry runs the destructor.
  list.add(1, kivDOMHandle<KivDOMElement>(new WatchingRElement(r, &seen)));
  EXPECT_EQ(list.remove(1L), 1);
  // The size had already dropped from 3 to 2 when the destructor ran, so an element's destructor
  // may call back into the list.
  EXPECT_EQ(seen, 2);
  list.add(kivDOMHandle<KivDOMElement>(new WatchingRElement(r, &seen)));
  list.setElementAt(element("X"), 2);
  // A replacement keeps the size, so the destructor sees 3 entries here.
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(raw(list), Names({"A", "B", "X"}));
}

TEST_F(ListTest, ChangeCounterFollowsTheEntries) {
  KivList list = listOf({"A", "B"});
  KivRList *r = real(list);
  uint64_t const before = r->_changeCount();
  list.elementAt(1);
  list.size();
  list.hideElementAt(0);
  // Reading and hiding leave the counter alone; adding, replacing and removing entries raise it.
  EXPECT_EQ(r->_changeCount(), before);
  list.add(element("C"));
  EXPECT_GT(r->_changeCount(), before);
  uint64_t const added = r->_changeCount();
  list.setElementAt(element("D"), 0);
  EXPECT_GT(r->_changeCount(), added);
  uint64_t const replaced = r->_changeCount();
  list.remove(0L);
  EXPECT_GT(r->_changeCount(), replaced);
}

// The visible view through the kept position pair: every order of reading
// gives what a walk from the first entry gives.
TEST_F(ListTest, VisiblePositionsInAnyOrder) {
  KivList list = newList();
  std::vector<KivDOMElement> all;
  for (int i = 0; i < 100; ++i) {
    all.push_back(element("E"));
    list.add(all.back());
  }
  for (long i = 0; i < 100; i += 10) list.hideElementAt(i);
  // Hides 5, 35, 65 and 95 on top of the ten multiples of 10, which leaves 86 of the 100 entries
  // visible at uneven gaps.
  for (long i = 5; i < 100; i += 30) list.hideElementAt(i);
  auto expected = [&](bool viewHidden) {
    // All elements share the name E, so only object identity can tell a wrong position from a
    // right one.
    std::vector<KivRObject *> out;
    for (long i = 0; i < static_cast<long>(all.size()); ++i)
      if (viewHidden || list.isHidden(i) == 0) out.push_back(all[i].getRealKivObj());
    return out;
  };
  // Going back to 0 after 1 checks that a position kept from one view is not used in the other.
  for (int viewHidden : {0, 1, 0}) {
    list.viewHidden(viewHidden);
    std::vector<KivRObject *> const want = expected(viewHidden != 0);
    long const n = static_cast<long>(want.size());
    ASSERT_EQ(list.size(), n);
    for (long i = 0; i < n; ++i) ASSERT_EQ(list.elementAt(i).getRealKivObj(), want[i]) << i;
    for (long i = n - 1; i >= 0; --i) ASSERT_EQ(list.elementAt(i).getRealKivObj(), want[i]) << i;
    // With 86 visible entries this reads 85, 0, 43, 3, 84, 44, 42, 1 and 85, mixing long jumps
    // with short steps in both directions.
    for (long i : {n - 1, 0L, n / 2, 3L, n - 2, n / 2 + 1, n / 2 - 1, 1L, n - 1})
      ASSERT_EQ(list.elementAt(i).getRealKivObj(), want[i]) << i;
    EXPECT_EQ(list.elementAt(n).getRealObj(), nullptr);
    EXPECT_EQ(list.elementAt(-1).getRealObj(), nullptr);
    EXPECT_EQ(list.indexOf(all[99]), n - 1);
  }
  // Changes drop the kept pair.
  list.elementAt(50);
  // Removing raw 0 moves every later entry down by one, so the entry hidden at raw 10 is now at 9.
  // The element is erased from all as well, because expected() uses one index for both.
  list.remove(0L);
  list.unhideElementAt(9);  // was raw 10
  all.erase(all.begin());
  std::vector<KivRObject *> const want = expected(false);
  // 99 entries remain, of which 12 are hidden: of the 14 hidden before, one was removed and one
  // unhidden. That makes 87 visible.
  ASSERT_EQ(list.size(), static_cast<long>(want.size()));
  for (long i = static_cast<long>(want.size()) - 1; i >= 0; i -= 7)
    EXPECT_EQ(list.elementAt(i).getRealKivObj(), want[i]) << i;
}

}  // namespace
