// Elements: typed setters (children by tag, name and index, data types),
// setString, and the getters' conversions from every content kind.
#include <KivDOMCDATASection.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMText.h>
#include <KivDate.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "support/TempFiles.h"
#include "xml/KivRDOMElement.h"

namespace {

class ElementValues : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivDateClassesRegister();
    root = doc.createElement(KivString("R"));
    tagA = KivProcess::nameToTag(KivString("A"));
  }
  void TearDown() override {
    root = KivDOMElement();
    DOMTest::TearDown();
  }
  // The children of root, as node IDs (0 for a node that is no element).
  std::vector<long> childIDs() {
    std::vector<long> out;
    for (KivDOMNode c = root.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
      out.push_back(c.getNodeType() == 7 ? c.getNodeID() : 0);
    return out;
  }
  // The children of root, as their getString (or "-" when it is null).
  std::vector<std::string> childTexts() {
    std::vector<std::string> out;
    for (KivDOMNode c = root.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling()) {
      KivString s = KivDOMElement(c).getString();
      out.push_back(isNullString(s) ? "-" : text(s));
    }
    return out;
  }
  KivDOMElement leaf() { return doc.createElement(KivString("v")); }
  static KivDate date(char const *text) {
    KivDate d(KivFactory::getObjectStatic(kivClassDate, 0L));
    d.setTime(KivString(text));
    return d;
  }
  static int8_t kindOf(KivDOMNode const &e) {
    return kivDOMReal<KivRDOMParentNode>(e)->_contentKind();
  }
  KivDOMElement root;
  long tagA = 0;
};

typedef std::vector<std::string> Texts;

TEST_F(ElementValues, SetByNameReplacesTheFirstNamesake) {
  KivDOMElement c(root.set(KivString("A"), 5L));
  EXPECT_EQ(c.getInteger(), 5);
  EXPECT_EQ(text(c.getString()), "5");
  EXPECT_EQ(c.getDataType(), 1);
  root.set(KivString("A"), 7L);
  EXPECT_EQ(childIDs(), std::vector<long>({tagA}));
  EXPECT_EQ(root.get(KivString("A")).getInteger(), 7);
  EXPECT_EQ(c.getParentNode(), KivFactory::getDefaultDoc());  // the replaced child is detached
  // set (name) twice: one empty child.
  root.set(KivString("B"));
  root.set(KivString("B"));
  EXPECT_EQ(childIDs().size(), 2u);
  EXPECT_EQ(root.get(KivString("B")).hasChildNodes(), 0);
}

TEST_F(ElementValues, IndexSetters) {
  root.set(tagA, KivString("first"));
  KivDOMNode last = root.set(tagA, 1L, 3);
  EXPECT_EQ(childTexts(), Texts({"first", "-", "-", "1"}));
  EXPECT_EQ(KivDOMElement(last).getDataType(), 1);
  root.set(tagA, 9L, 1);  // replaces the second
  EXPECT_EQ(childTexts(), Texts({"first", "9", "-", "1"}));
  root.set(tagA, 8L, 0);  // index 0 and below: the first
  root.set(tagA, 7L, -4);
  EXPECT_EQ(childTexts(), Texts({"7", "9", "-", "1"}));
  // Above the limit: nothing changes, the result is empty.
  EXPECT_EQ(root.set(tagA, 1L, 2000000).getRealObj(), nullptr);
  EXPECT_EQ(root.set(tagA, 1L, 4294967297L).getRealObj(), nullptr);  // compared at full width
  EXPECT_EQ(childTexts(), Texts({"7", "9", "-", "1"}));
}

// Above the limit a node given to the setter stays where it stood.
TEST_F(ElementValues, IndexSetterAboveTheLimitLeavesTheNodeInItsTree) {
  KivDOMElement holder = leaf();
  KivDOMElement node = doc.createElement(KivString("n"));
  holder.appendChild(node);
  EXPECT_EQ(root.set(tagA, node, 2000000).getRealObj(), nullptr);
  EXPECT_EQ(node.getParentNode(), holder);
  EXPECT_EQ(holder.getLength(), 1);
  EXPECT_EQ(root.getLength(), 0);
}

TEST_F(ElementValues, IndexSetterAppendsAtTheCount) {
  root.set(tagA, KivString("one"));
  root.set(KivString("B"), KivString("b"));
  root.set(tagA, 2L, 1);
  EXPECT_EQ(childTexts(), Texts({"one", "b", "2"}));
}

TEST_F(ElementValues, IndexSetterCountsNamesakesByTag) {
  // A tag without a name counts only children of that tag: unnamed children
  // (node ID 0, or another tag without a name) are no namesakes of it.
  long const unnamedTag = 0x7FFF0001, otherUnnamed = 0x7FFF0002;
  ASSERT_TRUE(isNullString(KivProcess::tagToName(unnamedTag)));
  ASSERT_TRUE(isNullString(KivProcess::tagToName(otherUnnamed)));
  KivDOMElement zero(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  KivDOMElement other = doc.createElement(otherUnnamed);
  root.appendChild(zero);
  root.appendChild(other);
  root.set(unnamedTag, 3L, 1);
  EXPECT_EQ(zero.getParentNode(), root);
  EXPECT_EQ(other.getParentNode(), root);
  EXPECT_EQ(childIDs(), std::vector<long>({0, otherUnnamed, unnamedTag, unnamedTag}));
  root.set(unnamedTag, 4L, 1);  // replaces the second of its own tag
  EXPECT_EQ(childTexts(), Texts({"-", "-", "-", "4"}));
  // A child of the tag placed by hand counts as a namesake.
  KivDOMElement a = doc.createElement(KivString("A"));
  root.appendChild(a);
  root.set(tagA, 5L, 1);
  EXPECT_EQ(root.get(tagA, 0), a);
  EXPECT_EQ(root.get(tagA, 1).getInteger(), 5);
}

TEST_F(ElementValues, DataTypesAndTheirNames) {
  struct Case {
    KivDOMNode made;
    long type;
  } const cases[] = {
      {root.set(KivString("a"), 1L), 1},
      {root.set(KivString("b"), KivString("x")), 2},
      {root.set(KivString("c"), KivDate()), 3},
      {root.setBool(KivString("d"), 5), 5},
      {root.set(KivString("e"), 1LL), 6},
      {root.set(KivString("f"), 1.5f), 7},
      {root.set(KivString("g"), 1.5), 8},
      {root.set(KivString("h"), KivDOMNode()), 0},
      {root.setBool(7L, 1, 0), 5},
  };
  for (Case const &c : cases) EXPECT_EQ(KivDOMElement(c.made).getDataType(), c.type);
  KivRDOMElement *r = kivDOMReal<KivRDOMElement>(root);
  EXPECT_EQ(text(r->_getDataTypeStr(8)), "float");
  EXPECT_EQ(text(r->_getDataTypeStr(7)), "r4");
  EXPECT_EQ(text(r->_getDataTypeStr(0)), "");
  EXPECT_EQ(text(r->_getDataTypeStr(9)), "");
}

TEST_F(ElementValues, BooleansAndEmptyValues) {
  KivDOMElement b(root.setBool(KivString("b"), 5));
  EXPECT_EQ(b.getBool(), 5);
  EXPECT_EQ(b.getInteger(), 5);
  EXPECT_EQ(b.getLong(), 1);
  EXPECT_EQ(text(b.getString()), "1");
  EXPECT_EQ(b.getDouble(), 1.0);
  KivDOMElement zero(root.set(KivString("z"), 0L));
  EXPECT_EQ(text(zero.getString()), "0");
  EXPECT_EQ(zero.hasChildNodes(), 1);
  KivDOMElement empty(root.set(KivString("s"), KivString()));
  EXPECT_EQ(empty.hasChildNodes(), 0);
  EXPECT_EQ(empty.getDataType(), 2);
  EXPECT_TRUE(isNullString(empty.getString()));
  EXPECT_TRUE(isNullString(root.getString(KivString("missing"))));
  EXPECT_EQ(text(root.getString(KivString("z"))), "0");
}

TEST_F(ElementValues, NodeValues) {
  KivDOMElement inner = leaf();
  KivDOMElement holder(root.set(KivString("n"), inner));
  EXPECT_EQ(holder.getFirstChild(), inner);
  // Of this element or an ancestor: the new child stays empty, nothing moves.
  KivDOMElement parent = doc.createElement(KivString("P"));
  parent.appendChild(root);
  KivDOMElement self(root.set(KivString("self"), root));
  EXPECT_EQ(self.hasChildNodes(), 0);
  EXPECT_EQ(root.getParentNode(), parent);
  KivDOMElement up(root.set(KivString("up"), parent));
  EXPECT_EQ(up.hasChildNodes(), 0);
  EXPECT_EQ(root.getParentNode(), parent);
  // set (element) places the element itself; a namesake replaces it.
  KivDOMElement x1 = doc.createElement(KivString("X"));
  KivDOMElement x2 = doc.createElement(KivString("X"));
  EXPECT_EQ(root.set(x1), x1);
  EXPECT_EQ(root.set(x2), x2);
  EXPECT_EQ(root.get(KivString("X")), x2);
  EXPECT_NE(x1.getParentNode(), root);
  EXPECT_EQ(root.set(KivDOMElement()).getRealObj(), nullptr);
}

TEST_F(ElementValues, SetterOnAnInlineValueKeepsItAsText) {
  root.setString(KivString("old"));
  root.set(KivString("A"), 1L);
  KivDOMNode first = root.getFirstChild();
  EXPECT_EQ(first.getNodeType(), 12);
  EXPECT_EQ(text(first.getNodeValue()), "old");
  EXPECT_EQ(root.get(KivString("A")).getInteger(), 1);
}

TEST_F(ElementValues, SetStringIsTheLeafSetter) {
  KivDOMElement e = leaf();
  e.setString(KivString("inline"));
  EXPECT_EQ(text(e.getString()), "inline");
  e.appendChild(doc.createElement(KivString("a")));  // the inline value becomes a text child
  e.appendChild(doc.createElement(KivString("b")));
  e.setString(KivString("s"));  // removes the text child, appends after b
  KivDOMNode last = e.getLastChild();
  EXPECT_EQ(last.getNodeType(), 12);
  EXPECT_EQ(text(last.getNodeValue()), "s");
  EXPECT_EQ(text(e.getFirstChild().getNodeName()), "a");
}

TEST_F(ElementValues, NumbersInline) {
  KivDOMElement d(root.set(KivString("d"), 2.9));
  EXPECT_EQ(d.getInteger(), 2);
  KivDOMElement n(root.set(KivString("n"), -2.9));
  EXPECT_EQ(n.getInteger(), -2);
  KivDOMElement big(root.set(KivString("big"), 4294967301LL));
  EXPECT_EQ(big.getInteger(), 5);
  EXPECT_EQ(big.getBool(), 1);
  EXPECT_EQ(text(big.getString()), "4294967301");
  EXPECT_EQ(big.getLong(), 4294967301LL);
  KivDOMElement high(root.set(KivString("high"), 4294967296LL));
  EXPECT_EQ(high.getBool(), 1);  // either half counts
  EXPECT_EQ(text(KivDOMElement(root.set(KivString("f"), 2.5f)).getString()), "2.5000000e+00");
  EXPECT_EQ(text(KivDOMElement(root.set(KivString("g"), 0.1)).getString()),
            "1.00000000000000006e-01");
  EXPECT_EQ(KivDOMElement(root.set(KivString("w"), 5000000000L)).getInteger(), 705032704);
  // Stays inline: reading never grows the tree.
  EXPECT_EQ(kivDOMReal<KivRDOMParentNode>(d)->_contentKind(), KivRDOMParentNode::kivContentDouble);
}

TEST_F(ElementValues, NonFiniteAndHugeFloatingValues) {
  double const cases[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e19, -1e300};
  for (double x : cases) {
    KivDOMElement e(root.set(KivString("x"), x));
    EXPECT_EQ(e.getLong(), INT64_MIN) << x;
    EXPECT_EQ(e.getInteger(), 0) << x;
  }
  KivDOMElement nan(root.set(KivString("x"), std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(nan.getBool(), 0);
  KivDOMElement fnan(root.set(KivString("y"), std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(fnan.getBool(), 0);
  EXPECT_EQ(fnan.getLong(), INT64_MIN);
  EXPECT_EQ(KivDOMElement(root.set(KivString("z"), -9.2e18)).getLong(), -9200000000000000000LL);
}

// Text read by each getter, inline and as a text child.
struct TextCase {
  char const *text;
  long integer;
  long long longValue;
  double number;
  int boolean;
};

constexpr long kNotChecked = -999;

TextCase const kTexts[] = {
    {"12abc", 12, 12, 12.0, 1},
    {"-5", -5, -5, -5.0, 1},
    {"9000000000", kNotChecked, 9000000000LL, 9e9, 1},
    {"word", 0, 0, 0.0, 0},
    {"2.5", 2, 2, 2.5, 1},
    {" \t+7", 7, 7, 7.0, 1},
    {"-9223372036854775808", kNotChecked, INT64_MIN, -9223372036854775808.0, 0},
    {"18446744073709551617", kNotChecked, 1, 18446744073709551617.0, 1},  // digits modulo 2^64
    {"0x10", 0, 0, 16.0, 0},
    {"", 0, 0, 0.0, 0},
};

TEST_F(ElementValues, TextReadInlineAndAsTextChild) {
  for (TextCase const &c : kTexts) {
    KivDOMElement inl = leaf();
    inl.setString(KivString(c.text));
    KivDOMElement child = leaf();
    child.appendChild(doc.createTextNode(KivString(c.text)));
    for (KivDOMElement *e : {&inl, &child}) {
      SCOPED_TRACE(std::string(c.text) + (e == &inl ? " inline" : " child"));
      EXPECT_EQ(e->getLong(), c.longValue);
      EXPECT_DOUBLE_EQ(e->getDouble(), c.number);
      EXPECT_FLOAT_EQ(e->getFloat(), static_cast<float>(c.number));
      EXPECT_EQ(text(e->getString()), c.text);
    }
    // getInteger keeps KivInteger's reading (kNotChecked: beyond its range).
    EXPECT_EQ(inl.getInteger(), child.getInteger()) << c.text;
    if (c.integer != kNotChecked) {
      EXPECT_EQ(inl.getInteger(), c.integer) << c.text;
      EXPECT_EQ(inl.getBool(), c.boolean) << c.text;
    }
  }
}

// A unit beyond 7 bits is no digit, sign or blank, whatever its low byte:
// U+0130 ends "1" (its low byte is '0'), U+0135 is no "5", U+0120 no blank.
TEST_F(ElementValues, UnitsBeyondAsciiEndTheNumberText) {
  struct WideCase {
    std::vector<unsigned short> units;
    long long longValue;
    double number;
  };
  std::vector<WideCase> const cases = {
      {{'1', 0x0130}, 1, 1.0},           {{0x0135}, 0, 0.0},      {{0x0120, '7'}, 0, 0.0},
      {{'2', '.', '5', 0x0135}, 2, 2.5}, {{0x012D, '3'}, 0, 0.0},
  };
  for (WideCase const &c : cases) {
    std::vector<unsigned short> units = c.units;
    KivString s(units.data(), 0, static_cast<long>(units.size()));
    KivDOMElement inl = leaf();
    inl.setString(s);
    KivDOMElement child = leaf();
    child.appendChild(doc.createTextNode(s));
    for (KivDOMElement *e : {&inl, &child}) {
      SCOPED_TRACE(std::to_string(c.units[0]) + (e == &inl ? " inline" : " child"));
      EXPECT_EQ(e->getLong(), c.longValue);
      EXPECT_DOUBLE_EQ(e->getDouble(), c.number);
      EXPECT_FLOAT_EQ(e->getFloat(), static_cast<float>(c.number));
    }
  }
}

TEST_F(ElementValues, CDATAIsReadByGetStringOnly) {
  KivDOMElement v = leaf();
  v.appendChild(doc.createCDATASection(KivString("c")));
  v.appendChild(doc.createElement(KivString("x")));
  v.appendChild(doc.createTextNode(KivString("7")));
  EXPECT_EQ(text(v.getString()), "c");
  EXPECT_EQ(v.getInteger(), 7);
  EXPECT_EQ(v.getDouble(), 7.0);
  KivDOMElement none = leaf();
  none.appendChild(doc.createElement(KivString("x")));
  EXPECT_TRUE(isNullString(none.getString()));
  EXPECT_EQ(none.getInteger(), 0);
  EXPECT_EQ(none.getFloat(), 0.0f);
  EXPECT_EQ(none.getKivObject().getRealObj(), nullptr);
  EXPECT_EQ(none.getDate().getRealObj(), nullptr);
}

TEST_F(ElementValues, ObjectsAndPlainObjects) {
  KivDOMElement s = leaf();
  s.setString(KivString("x"));
  KivObject o = s.getKivObject();
  ASSERT_NE(o.getRealObj(), nullptr);
  EXPECT_EQ(o.getClassID(), kivClassObject);  // a new plain object, not the string
  EXPECT_EQ(KivDOMElement(root.set(KivString("n"), 3L)).getKivObject().getClassID(),
            kivClassObject);
  // An object held as a value reads through its toString.
  KivDOMElement held = leaf();
  KivObject number(KivString("41"));
  KivDOMElement value = doc.createElement(KivString("o"));
  value.setChild(number);
  EXPECT_EQ(value.getKivObject(), number);
  EXPECT_EQ(value.getInteger(), 41);
  EXPECT_EQ(value.getLong(), 41);
  EXPECT_EQ(text(value.getString()), "41");
}

TEST_F(ElementValues, StringsAreShared) {
  KivString s("shared");
  KivDOMElement c(root.set(KivString("s"), s));
  EXPECT_EQ(c.getString().getRealObj(), s.getRealObj());
}

// The C locale reads "2.5" whatever locale the host sets. The locale is made
// with localedef into a scratch folder (LOCPATH), so the test needs no
// installed locale.
TEST_F(ElementValues, NumberTextIgnoresTheHostLocale) {
  std::string const dir = makeTempDir("/tmp", "locale");
  ASSERT_FALSE(dir.empty());
  std::string const command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef failed (the locales package is needed)";
  char const *oldPath = std::getenv("LOCPATH");
  std::string const saved = oldPath != nullptr ? oldPath : "";
  setenv("LOCPATH", dir.c_str(), 1);
  std::string const previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  EXPECT_EQ(std::atof("2,5"), 2.5);  // the host's locale is in force
  KivDOMElement inl = leaf();
  inl.setString(KivString("2.5"));
  KivDOMElement child = leaf();
  child.appendChild(doc.createTextNode(KivString("2.5")));
  float const f1 = inl.getFloat();
  float const f2 = child.getFloat();
  double const d1 = inl.getDouble();
  std::setlocale(LC_ALL, previous.c_str());
  if (oldPath != nullptr)
    setenv("LOCPATH", saved.c_str(), 1);
  else
    unsetenv("LOCPATH");
  std::system(("rm -rf " + dir).c_str());
  EXPECT_EQ(f1, 2.5f);
  EXPECT_EQ(f2, 2.5f);
  EXPECT_EQ(d1, 2.5);
}

// ---------------------------------------------------------------------------
// Dates.

TEST_F(ElementValues, DateHeldInlineReadsItsUnsignedSeconds) {
  struct Case {
    char const *text;
    long long seconds;
    long integer;
  } const cases[] = {
      {"2038-01-19T03:14:08Z", 2147483648LL, INT32_MIN},  // past bit 31: not negative
      {"2106-02-07T06:28:15Z", 4294967295LL, -1},
      {"2032-09-14T12:05:00+02:00", 1978769100LL, 1978769100L},
      {"1970-01-01T00:00:00Z", 0, 0},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.text);
    KivDate d = date(c.text);
    KivDOMElement v(root.set(KivString("d"), d));
    EXPECT_EQ(kindOf(v), KivRDOMParentNode::kivContentDate);
    EXPECT_EQ(v.getDataType(), 3);
    EXPECT_EQ(v.getLong(), c.seconds);
    EXPECT_EQ(v.getInteger(), c.integer);
    EXPECT_EQ(v.getBool(), c.seconds != 0 ? 1 : 0);
    EXPECT_EQ(v.getDouble(), static_cast<double>(c.seconds));
    EXPECT_EQ(text(v.getString()), c.text);
    EXPECT_EQ(v.getKivObject().getClassID(), kivClassObject);
    EXPECT_EQ(kindOf(v), KivRDOMParentNode::kivContentDate);  // read in place
  }
}

TEST_F(ElementValues, DateIsSharedWithTheCaller) {
  KivDOMElement parent = doc.createElement(KivString("P"));
  KivDate d = date("2032-09-14T10:05:00Z");
  parent.appendChild(d);
  KivDOMElement v(root.set(KivString("d"), d));
  EXPECT_EQ(v.getDate().getRealObj(), d.getRealObj());
  EXPECT_EQ(d.getParentNode(), parent);  // a value, not a child: it stays where it is
  d.setSeconds(100);
  EXPECT_EQ(v.getLong(), 100);
  EXPECT_EQ(text(root.getString(KivString("d"))), "1970-01-01T00:01:40Z");
  // The element's text child once the chain is needed; the date is let go.
  EXPECT_EQ(text(v.getFirstChild().getNodeValue()), "1970-01-01T00:01:40Z");
  EXPECT_EQ(d.getParentNode(), parent);
}

TEST_F(ElementValues, DateAppendsOnlyADate) {
  KivDate d = date("2032-09-14T10:05:00Z");
  // Into a node that is not empty: the date's text as a text child, through
  // either typed append.
  KivDOMElement busy = leaf();
  busy.appendChild(doc.createElement(KivString("x")));
  kivDOMReal<KivRDOMParentNode>(busy)->appendChild(kivDOMReal<KivRDate>(d), nullptr);
  EXPECT_EQ(busy.getLength(), 2);
  EXPECT_EQ(busy.getLastChild().getNodeType(), 12);
  EXPECT_EQ(text(busy.getLastChild().getNodeValue()), "2032-09-14T10:05:00Z");
  KivDOMElement empty = leaf();
  kivDOMReal<KivRDOMParentNode>(empty)->appendChild(kivDOMReal<KivRDate>(d), nullptr);
  EXPECT_EQ(kindOf(empty), KivRDOMParentNode::kivContentDate);
  // A date handle on no date, or on no object: an empty child.
  KivDOMElement notDate(root.set(KivString("n"), KivDate(leaf())));
  EXPECT_EQ(notDate.hasChildNodes(), 0);
  EXPECT_EQ(notDate.getDataType(), 3);
  EXPECT_EQ(KivDOMElement(root.set(KivString("e"), KivDate())).hasChildNodes(), 0);
  // Of the date itself or an ancestor: an empty child (it would hold its holder).
  KivDOMElement self(d.set(KivString("self"), d));
  EXPECT_EQ(self.hasChildNodes(), 0);
  KivDOMElement inner = doc.createElement(KivString("i"));
  d.appendChild(inner);
  EXPECT_EQ(KivDOMElement(inner.set(KivString("up"), d)).hasChildNodes(), 0);
}

TEST_F(ElementValues, GetDateMakesANewDateFromOtherKinds) {
  KivDOMElement child = leaf();
  child.appendChild(doc.createTextNode(KivString("20320914T100500Z")));
  KivDOMElement held = doc.createElement(KivString("o"));
  KivObject object(KivString("1978769100"));
  held.setChild(object);
  struct Case {
    KivDOMNode holder;
    char const *written;
  } const cases[] = {
      {root.set(KivString("l"), 1978769100L), "2032-09-14T10:05:00Z"},
      {root.set(KivString("m"), -1L), "2106-02-07T06:28:15Z"},  // 32 bits, unsigned
      {root.setBool(KivString("b"), 5), "1970-01-01T00:00:05Z"},
      {root.set(KivString("ll"), 4294967396LL), "1970-01-01T00:01:40Z"},  // low 32 bits
      {root.set(KivString("f"), 100.9f), "1970-01-01T00:01:40Z"},
      {root.set(KivString("g"), 100.9), "1970-01-01T00:01:40Z"},
      {root.set(KivString("s"), KivString("2032-09-14T12:05:00+02:00")),
       "2032-09-14T12:05:00+02:00"},
      {child, "20320914T100500Z"},
      {held, "0000-01-00T00:00:00Z"},  // an object's value: nothing set
  };
  for (Case const &c : cases) {
    KivDOMElement e(c.holder);
    int8_t const kind = kindOf(e);
    KivDate d = e.getDate();
    ASSERT_NE(kivDOMReal<KivRDate>(d), nullptr) << c.written;
    EXPECT_EQ(text(d.toString()), c.written);
    EXPECT_NE(e.getDate().getRealObj(), d.getRealObj()) << c.written;  // a new one each time
    EXPECT_EQ(kindOf(e), kind) << c.written;
  }
  // CDATA is no date text.
  KivDOMElement cdata = leaf();
  cdata.appendChild(doc.createCDATASection(KivString("2032-09-14")));
  EXPECT_EQ(cdata.getDate().getRealObj(), nullptr);
}

}  // namespace
