// Sorting a list by the keys of a sort order (each data type, ties,
// missing and valueless key children, key tables that sort nothing, a getter
// that changes the list), and the sort order class itself.
#include <KivArray.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivDate.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivSort.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "collections/KivRArray.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRList.h"
#include "collections/elements/KivRSort.h"
#include "datetime/KivDateInternals.h"
#include "support/ErrorsTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

namespace {

typedef std::vector<std::string> Names;

// A key child whose getInteger removes the list's first entry, once.
class RemovingRElement : public KivRDOMElement {
 public:
  // The base constructor names the element V, so as a child of an entry it is found as that
  // entry's sort key.
  explicit RemovingRElement(KivList list) : KivRDOMElement(KivString("V")), _list(list) {}
  long getInteger() override {
    // The member is cleared before the removal, so a second call finds a null handle and removes
    // nothing. The local copy keeps the list alive until the call returns.
    KivList list = _list;
    _list = KivList();  // the list holds this element: no cycle of references
    if (list.getRealObj() != nullptr) list.remove(0L);
    return 1000;  // sorted, its entry would go last
  }

 private:
  KivList _list;
};

// Fixture for the tests of sort(): it registers the list and date classes so the factory can build
// them, and its helpers make lists, one-key sort orders and dates. Results are read through raw(),
// because elementAt skips hidden entries.
class ListSort : public ErrorsTest {
 protected:
  void SetUp() override {
    ErrorsTest::SetUp();
    kivListClassesRegister();
    kivDateClassesRegister();
  }
  void TearDown() override {
    for (long id : {kivClassSort, kivClassRepeatingList, kivClassList})
      KivFactory::unregisterClass(id);
    ErrorsTest::TearDown();
  }
  KivList newList() { return KivList(KivFactory::getObjectStatic(kivClassList, 0L)); }
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  // A list of entries named by names, each filled by fill (entry, position).
  KivList listOf(Names const &names, std::function<void(KivDOMElement &, size_t)> const &fill) {
    KivList list = newList();
    for (size_t i = 0; i < names.size(); ++i) {
      KivDOMElement e = element(names[i].c_str());
      // The entry gets its key children before it joins the list, so building a list never changes
      // an entry already in it.
      fill(e, i);
      list.add(e);
    }
    return list;
  }
  static Names raw(KivList const &list) {
    Names out;
    KivRList *r = kivDOMReal<KivRList>(list);
    for (long i = 0; i < r->getSize(); ++i)
      out.push_back(text(kivDOMHandle<KivDOMElement>(r->_rawEntry(i)->getObject()).getNodeName()));
    return out;
  }
  static KivSort newSort() { return KivSort(KivFactory::getObjectStatic(kivClassSort, 0L)); }
  // A sort order with one integer key V.
  static KivSort byV() {
    KivSort s = newSort();
    // The 0L picks the overload that gives the key child an integer data type. Its value plays no
    // part in the order; a child made by set(name) alone has no type and sorts nothing.
    s.set(KivString("V"), 0L);
    return s;
  }
  static KivDate date(char const *iso) {
    KivDate d(KivFactory::getObjectStatic(kivClassDate, 0L));
    d.setTime(KivString(iso));
    return d;
  }
};

TEST_F(ListSort, IntegerKeyStableWithMissingChildrenFirst) {
  std::vector<long> const v = {3, 1, -2, 0, 1};
  KivList list = listOf({"a", "b", "c", "none", "d", "e"}, [&](KivDOMElement &e, size_t i) {
    if (i == 3) return;  // no V child
    // Entry 3 has no value in v, so later entries read one place back: d (4) takes v[3] = 0 and e
    // (5) takes v[4] = 1.
    e.set(KivString("V"), v[i < 3 ? i : i - 1]);
  });
  list.hideElementAt(1);  // b: V 1
  list.sort(byV());
  // An entry without the key comes before even c at -2. The tie at 1 keeps raw order, b before e,
  // which only a stable sort guarantees.
  EXPECT_EQ(raw(list), (Names{"none", "c", "d", "b", "e", "a"}));
  EXPECT_EQ(list.isHidden(3), 1) << "b moved with its flag";
  EXPECT_EQ(list.isHidden(1), 0);
  EXPECT_EQ(list.size(), 5);
  // Visible positions skip the hidden b at raw 3, so visible 3 is raw 4, which is e. Five of the
  // six entries count in size().
  EXPECT_EQ(text(list.elementAt(3).getNodeName()), "e");
}

TEST_F(ListSort, StringKeyNullAndMissingCountAsEmpty) {
  // raw order: missing, "b", null, "a", "", "B"
  KivList list =
      listOf({"missing", "b", "null", "a", "empty", "B"}, [](KivDOMElement &e, size_t i) {
        char const *values[] = {nullptr, "b", nullptr, "a", "", "B"};
        if (i == 0) return;
        // Three kinds of emptiness meet here: entry 0 has no N child, entry 2 holds a null string
        // and entry 4 holds an empty one.
        e.set(KivString("N"), i == 2 ? KivString() : KivString(values[i]));
      });
  KivSort s = newSort();
  s.set(KivString("N"), KivString("x"));
  list.sort(s);
  // The three empty keys tie and stay in raw order. After them the comparison is by character
  // code, so B (66) comes before a (97) and b (98).
  EXPECT_EQ(raw(list), (Names{"missing", "null", "empty", "B", "a", "b"}));

  // A prefix first; units compare unsigned.
  KivList words = listOf({"long", "short", "high"}, [](KivDOMElement &e, size_t i) {
    // 0xE9 is 233, above the 97 of a. Read as a signed byte it would be negative and put "high"
    // first.
    unsigned short high[] = {0xE9};
    KivString const values[] = {KivString("abc"), KivString("ab"), KivString(high, 0, 1)};
    e.set(KivString("N"), values[i]);
  });
  words.sort(s);
  EXPECT_EQ(raw(words), (Names{"short", "long", "high"}));
}

TEST_F(ListSort, DateKeyLatestFirstValuelessLast) {
  KivList list = listOf({"d2032", "none", "d2033", "missing"}, [&](KivDOMElement &e, size_t i) {
    if (i == 0) e.set(KivString("D"), date("2032-01-01T00:00:00Z"));
    // A null date still creates a D child, unlike entry 3, which gets none. The two cases end at
    // opposite ends of the list.
    if (i == 1) e.set(KivString("D"), KivDate());
    if (i == 2) e.set(KivString("D"), date("2033-01-01T00:00:00Z"));
  });
  KivSort s = newSort();
  s.set(KivString("D"), date("2000-01-01T00:00:00Z"));
  // Checks that setting a date gave the key data type 3; otherwise the order below would not prove
  // anything about date keys.
  ASSERT_EQ(KivDOMElement(s.getFirstChild()).getDataType(), 3);
  list.sort(s);
  // Dates run downwards, 2033 before 2032, while the other key types in these tests run upwards.
  // An entry with no D child still comes first, and the null date goes last.
  EXPECT_EQ(raw(list), (Names{"missing", "d2033", "d2032", "none"}));
}

TEST_F(ListSort, FloatingKeysPutNaNLastAndOtherTypes) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> const values = {2.5, nan, -1.0, nan};
  Names const names = {"p25", "nan1", "m1", "nan2"};
  KivList doubles =
      listOf(names, [&](KivDOMElement &e, size_t i) { e.set(KivString("X"), values[i]); });
  KivSort s = newSort();
  s.set(KivString("X"), 0.0);
  doubles.sort(s);
  // Each < or > comparison with NaN is false, so a plain comparison would give the sort no
  // consistent order. NaN keys come after the numbers and keep their raw order among themselves.
  EXPECT_EQ(raw(doubles), (Names{"m1", "p25", "nan1", "nan2"}));

  KivList floats = listOf(names, [&](KivDOMElement &e, size_t i) {
    // The cast selects the float overload of set, so this pass covers a different key type from
    // the doubles above.
    e.set(KivString("X"), static_cast<float>(values[i]));
  });
  s = newSort();
  s.set(KivString("X"), 0.0f);
  floats.sort(s);
  EXPECT_EQ(raw(floats), (Names{"m1", "p25", "nan1", "nan2"}));

  KivList longs = listOf({"big", "one", "neg"}, [](KivDOMElement &e, size_t i) {
    // The outer values are plus and minus 2 to the 32nd. Cut to 32 bits both would be 0, and the
    // result would be big, neg, one instead.
    long long const v[] = {4294967296LL, 1LL, -4294967296LL};
    e.set(KivString("L"), v[i]);
  });
  s = newSort();
  s.set(KivString("L"), 0LL);
  longs.sort(s);
  EXPECT_EQ(raw(longs), (Names{"neg", "one", "big"}));

  KivList bools = listOf({"five", "one", "zero"}, [](KivDOMElement &e, size_t i) {
    int const v[] = {5, 1, 0};
    e.setBool(KivString("B"), v[i]);
  });
  s = newSort();
  s.setBool(KivString("B"), 1);
  bools.sort(s);
  // The stored 5 is compared as it is. Reduced to 1, it would tie with "one" and stay ahead of it,
  // as it is in raw order.
  EXPECT_EQ(raw(bools), (Names{"zero", "one", "five"}));
}

TEST_F(ListSort, KeysInOrderOfPrecedence) {
  std::vector<long> const t1 = {2, 1, 2, 1};
  char const *t2[] = {"b", "z", "a", "y"};
  Names const names = {"2b", "1z", "2a", "1y"};
  auto fill = [&](KivDOMElement &e, size_t i) {
    e.set(KivString("T1"), t1[i]);
    e.set(KivString("T2"), KivString(t2[i]));
  };
  KivList list = listOf(names, fill);
  KivSort s = newSort();
  s.set(KivString("T1"), 0L);
  s.set(KivString("T2"), KivString(""));
  list.sort(s);
  // T1 splits the entries into the 1s and the 2s; T2 decides only inside each group, y before z
  // and a before b.
  EXPECT_EQ(raw(list), (Names{"1y", "1z", "2a", "2b"}));

  // A key of another type (4, object) is ignored: the next one decides.
  list = listOf(names, fill);
  s = newSort();
  // set returns the key child it made, which is then given type 4. T1 stays the first key but no
  // longer has a sortable type.
  KivDOMElement(s.set(KivString("T1"))).setDataType(4);
  s.set(KivString("T2"), KivString(""));
  list.sort(s);
  // With T1 ignored, T2 alone orders the whole list: a, b, y, z.
  EXPECT_EQ(raw(list), (Names{"2a", "2b", "1y", "1z"}));

  // Any element serves as a sort order.
  list = listOf(names, fill);
  KivDOMElement plain = element("Order");
  plain.set(KivString("T1"), 0L);
  list.sort(KivSort(plain));
  // There is no second key here, so entries with the same T1 keep raw order: 1z before 1y, and 2b
  // before 2a.
  EXPECT_EQ(raw(list), (Names{"1z", "1y", "2b", "2a"}));
}

TEST_F(ListSort, SortOrdersThatSortNothing) {
  Names const names = {"c", "a", "b"};
  // Sorted by V the names would read a, b, c, so a list still reading c, a, b shows that nothing
  // was sorted.
  std::vector<long> const v = {3, 1, 2};
  struct Case {
    char const *what;
    std::function<KivSort()> make;
  };
  std::vector<Case> const cases = {
      {"no children", [] { return newSort(); }},
      {"an empty handle", [] { return KivSort(); }},
      {"text first",
       [&] {
         KivSort s = newSort();
         s.appendChild(doc.createTextNode(KivString("t")));
         // A usable V key follows the text node, yet the list stays as it was: a first child that
         // is no key ends the reading of keys.
         s.set(KivString("V"), 0L);
         return s;
       }},
      {"a first key named by tag 0",
       [&] {
         KivSort s = newSort();
         KivDOMElement zero = element("Z");
         // Tag 0 in first place has the same effect as the text node, even though the element has
         // a data type and a valid V key follows it.
         zero.setNodeID(0);
         zero.setDataType(1);
         s.appendChild(zero);
         s.set(KivString("V"), 0L);
         return s;
       }},
      {"a key without a data type (set (name) alone)",
       [] {
         KivSort s = newSort();
         s.set(KivString("V"));
         return s;
       }},
  };
  for (Case const &c : cases) {
    KivList list = listOf(names, [&](KivDOMElement &e, size_t i) { e.set(KivString("V"), v[i]); });
    list.sort(c.make());
    EXPECT_EQ(raw(list), names) << c.what;
  }
}

TEST_F(ListSort, GetterThatChangesTheListStopsTheSort) {
  KivList list = newList();
  for (char const *name : {"b", "a", "c"}) {
    KivDOMElement e = element(name);
    // The keys are character codes: b is 98, a is 97 and c is 99, so a completed sort would have
    // to move entries.
    e.set(KivString("V"), static_cast<long>(name[0]));
    list.add(e);
  }
  KivDOMElement odd = element("odd");
  odd.appendChild(kivDOMHandle<KivDOMElement>(new RemovingRElement(list)));
  // Raw order is now b, odd, a, c. The list also holds itself through odd's key child, until
  // getInteger drops that handle.
  list.add(1L, odd);
  uint64_t const before = kivDOMReal<KivRList>(list)->_changeCount();
  list.sort(byV());
  // A sort that carried on would give a, c, odd, by the keys 97, 99 and 1000.
  EXPECT_EQ(raw(list), (Names{"odd", "a", "c"})) << "b removed, nothing moved";
  // The count rises by one, for the removal made inside the getter; the abandoned sort adds no
  // change of its own.
  EXPECT_EQ(kivDOMReal<KivRList>(list)->_changeCount(), before + 1);
}

TEST_F(ListSort, SortOrderClass) {
  KivSort s(KivFactory::getObjectStatic(kivClassSort, 0L));
  ASSERT_NE(kivDOMReal<KivRSort>(s), nullptr);
  EXPECT_EQ(s.getClassID(), kivClassSort);
  EXPECT_EQ(s.getActualClassID(), kivClassSort);
  EXPECT_EQ(s.getNodeID(), 0);
  // A sort order does not report its own class through isOfType, only that it is a DOM element, so
  // isOfType cannot be used to recognise one.
  EXPECT_EQ(s.isOfType(kivClassSort), 0);
  EXPECT_EQ(s.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(s.getKivClassID(), kivClassObject);
  EXPECT_NE(kivDOMReal<KivRSort>(KivSort(s.createAnother())), nullptr);

  KivTagManager tags = KivProcess::getTagManager();
  // The name must have no tag yet, so that the tag found after setAscending can only come from
  // that call. The call registers the name although it answers null.
  EXPECT_EQ(tags.nameToTag(KivString("ZzNeverSeen")), 0);
  EXPECT_EQ(s.setAscending(KivString("ZzNeverSeen")).getRealObj(), nullptr);
  EXPECT_NE(tags.nameToTag(KivString("ZzNeverSeen")), 0);
  EXPECT_EQ(s.setAscending(KivString("V"), 1L).getRealObj(), nullptr);
  EXPECT_EQ(s.setAscending(5L).getRealObj(), nullptr);
  EXPECT_EQ(s.setAscending(5L, 1L).getRealObj(), nullptr);
  EXPECT_EQ(s.setDescending(KivString("ZzNeverSeen2")).getRealObj(), nullptr);
  EXPECT_NE(tags.nameToTag(KivString("ZzNeverSeen2")), 0);
  EXPECT_EQ(s.setDescending(KivString("V"), 1L).getRealObj(), nullptr);
  EXPECT_EQ(s.setDescending(5L).getRealObj(), nullptr);
  EXPECT_EQ(s.setDescending(5L, 1L).getRealObj(), nullptr);
  EXPECT_EQ(s.hasChildNodes(), 0) << "no key was added";

  KivArray array(new KivRArray());
  KivString const items[] = {KivString("c"), KivString("a"), KivString("b")};
  for (KivString const &item : items) array.addElement(item);
  // Sorting an array answers 0 and leaves c, a, b where they were, even though the items are out
  // of order.
  EXPECT_EQ(s.sort(array), 0);
  ASSERT_EQ(array.size(), 3);
  for (long i = 0; i < 3; ++i) EXPECT_EQ(text(KivString(array.at(i))), text(items[i])) << i;
  // Both calls answer -1 although their positions are swapped, so the result does not depend on
  // the items. A null sort order answers 0 instead.
  EXPECT_EQ(s.compare(array, 0, 1), -1);
  EXPECT_EQ(s.compare(array, 1, 0, 1L), -1);

  KivSort none;
  EXPECT_EQ(none.setAscending(KivString("V")).getRealObj(), nullptr);
  EXPECT_EQ(none.sort(array), 0);
  EXPECT_EQ(none.compare(array, 0, 1), 0);
}

}  // namespace
