// Filtering a list: every entry's filtered flag set by the filter's verdict,
// for filter objects, plain elements and empty handles, and for a filter
// that changes the list while it runs.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivList.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRList.h"
#include "events/KivREvent.h"
#include "events/KivRFilter.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"

namespace {

enum : long { kTagGt = 0x4003d };

typedef std::vector<long> Values;

// A filter class of its own: passes the targets whose V is odd. Given a
// list, it first removes the target from it (only the target victim when
// one is given).
class OddRFilter : public KivRFilter {
 public:
  KivObject createAnother() override { return KivObject(new OddRFilter()); }
  KivList removeFrom;
  KivDOMElement victim;

 protected:
  int evaluate(KivDOMNode const &, KivDOMNode const &target) const override {
    KivDOMElement const e(target);
    bool const chosen = victim.getRealObj() == nullptr || victim.getRealObj() == e.getRealObj();
    if (removeFrom.getRealObj() != nullptr && chosen) removeFrom.remove(e);
    return (e.get(KivString("V")).getInteger() & 1) != 0 ? 1 : 0;
  }
};

class ListFilter : public DOMTest {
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
  // Entries E with V = each value; the raw positions in hidden are hidden.
  KivList listOf(Values const &values, std::vector<long> const &hidden = {}) {
    KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
    for (long v : values) {
      KivDOMElement e = doc.createElement(KivString("E"));
      e.set(KivString("V"), v);
      list.add(e);
    }
    for (long raw : hidden) list.hideElementAt(raw);
    return list;
  }
  static Values visible(KivList const &list) {
    Values out;
    for (long i = 0; i < list.size(); ++i)
      out.push_back(list.elementAt(i).get(KivString("V")).getInteger());
    return out;
  }
  static long rawSize(KivList const &list) { return kivDOMReal<KivRList>(list)->getSize(); }
  KivFilter newFilter() { return KivFilter(KivFactory::getObjectStatic(kivClassFilter, 0L)); }
  // A filter object passing V > text.
  KivFilter greater(char const *text) {
    KivFilter f = newFilter();
    f.appendExpression(KivString("V"), kTagGt, KivString(text));
    return f;
  }
};

TEST_F(ListFilter, SetsAndClearsTheFilteredFlagOfEveryEntry) {
  KivList list = listOf({3, 1, 2, 4}, {3});
  list.filter(greater("1"));
  EXPECT_EQ(visible(list), (Values{3, 2}));
  EXPECT_EQ(list.isFiltered(1), 4);
  EXPECT_EQ(list.isFiltered(0), 0);
  EXPECT_EQ(list.isFiltered(3), 0) << "hidden, and passing";
  EXPECT_EQ(list.isHidden(3), 1);
  list.viewHidden(1);
  EXPECT_EQ(visible(list), (Values{3, 2, 4}));
  list.viewHidden(0);

  // A filter object without an expression passes everything again; hidden
  // entries stay hidden.
  list.filter(newFilter());
  EXPECT_EQ(visible(list), (Values{3, 1, 2}));
  EXPECT_EQ(list.isHidden(3), 1);

  // An empty handle passes nothing.
  list.filter(KivFilter());
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(rawSize(list), 4);
  for (long raw = 0; raw < 4; ++raw) EXPECT_EQ(list.isFiltered(raw), 4) << raw;
  EXPECT_EQ(list.isHidden(3), 1) << "only the filtered flag changes";

  // An empty list is filtered without harm.
  KivList none = listOf({});
  none.filter(greater("1"));
  EXPECT_EQ(none.size(), 0);
}

TEST_F(ListFilter, PlainElementsFilterByTheirContent) {
  KivList list = listOf({3, 1, 2, 4}, {3});
  KivDOMElement plain = doc.createElement(KivString("ObjectFilter"));
  KivDOMElement gt = doc.createElement(KivString("Gt"));
  gt.appendChild(doc.createElement(KivString("V")));
  gt.appendChild(doc.createTextNode(KivString("2")));
  plain.appendChild(gt);
  list.filter(KivFilter(plain));
  EXPECT_EQ(visible(list), Values{3});
  EXPECT_EQ(list.isFiltered(3), 0);
}

TEST_F(ListFilter, FilterObjectsAnswerThroughTheirClass) {
  KivList list = listOf({3, 1, 2, 5});
  auto *odd = new OddRFilter();
  KivFilter f = kivDOMHandle<KivFilter>(odd);
  f.appendChild(doc.createElement(KivString("Any")));  // evaluate runs on the first child
  list.filter(f);
  EXPECT_EQ(visible(list), (Values{3, 1, 5}));
}

TEST_F(ListFilter, FilterThatRemovesTheEntryItIsAskedAbout) {
  auto *odd = new OddRFilter();
  KivFilter f = kivDOMHandle<KivFilter>(odd);
  f.appendChild(doc.createElement(KivString("Any")));

  KivList list = listOf({3, 1, 2, 5, 4});
  odd->removeFrom = list;
  list.filter(f);
  EXPECT_EQ(rawSize(list), 0) << "each entry was removed while asked about";

  // Only V 5 goes: the entry that moves into its raw position (V 4, even)
  // keeps its own verdict, not the one given about 5.
  KivList some = listOf({3, 2, 5, 4});
  odd->removeFrom = some;
  odd->victim = some.elementAt(2);
  some.filter(f);
  odd->removeFrom = KivList();
  odd->victim = KivDOMElement();
  EXPECT_EQ(rawSize(some), 3);
  EXPECT_EQ(visible(some), Values{3});
  EXPECT_EQ(some.isFiltered(2), 4);
}

}  // namespace
