// Filters: evaluation over a target (one table), the builder, operand
// values, plain elements as filters and bitCare through an aggregating
// handle.
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivFilter.h>
#include <KivString.h>
#include <KivXPointer.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "events/EventTest.h"
#include "events/KivRFilter.h"
#include "support/LogCapture.h"
#include "support/StringText.h"

namespace {

class Filters : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    target = el("T", {el("Name", {txt("Abc")}), el("N", {txt("10")}), el("Sub", {el("X", {})}),
                      el("Deep", {el("B", {txt("deep")})})});
  }
  KivDOMNode txt(char const *s) { return doc.createTextNode(KivString(s)); }
  KivDOMElement el(char const *name, std::initializer_list<KivDOMNode> children) {
    KivDOMElement e = doc.createElement(KivString(name));
    for (KivDOMNode const &c : children) e.appendChild(c);
    return e;
  }
  KivFilter newFilter() { return KivFilter(KivFactory::getObjectStatic(kivClassFilter, 0, 0L)); }
  KivDOMElement target;
};

KivDOMElement typed(KivDOMElement e, long type) {
  e.setDataType(type);
  return e;
}
KivDOMElement attr(KivDOMElement e, char const *name, char const *value) {
  e.setAttribute(KivString(name), KivString(value));
  return e;
}

TEST_F(Filters, EvaluationTable) {
  struct Case {
    char const *what;
    std::function<KivDOMNode()> expression;
    int expected;
  } const cases[] = {
      {"Or of nothing", [&] { return el("Or", {}); }, 0},
      {"And of nothing", [&] { return el("And", {}); }, 1},
      {"Not of nothing", [&] { return el("Not", {}); }, 1},
      {"int Gt 5 3 3",
       [&] {
         return typed(el("Gt", {txt("5"), txt("3"), txt("3")}), 1);
       },
       0},
      {"int Gte 5 3 3",
       [&] {
         return typed(el("Gte", {txt("5"), txt("3"), txt("3")}), 1);
       },
       1},
      {"text Gt N 9",
       [&] {
         return el("Gt", {el("N", {}), txt("9")});
       },
       0},
      {"int Gt N 9",
       [&] {
         return typed(el("Gt", {el("N", {}), txt("9")}), 1);
       },
       1},
      {"dt=int Gt N 9",
       [&] {
         return attr(el("Gt", {el("N", {}), txt("9")}), "dt", "int");
       },
       1},
      {"dt=int Lt -5 3",
       [&] {
         return attr(el("Lt", {txt("-5"), txt("3")}), "dt", "int");
       },
       1},
      {"wraps 4294967301 = 5",
       [&] {
         return attr(el("Lte", {txt("4294967301"), txt("5")}), "dt", "int");
       },
       1},
      {"Equal of one", [&] { return el("Equal", {el("Name", {})}); }, 1},
      {"NotEqual of one", [&] { return el("NotEqual", {el("Name", {})}); }, 0},
      {"Equal Name Abc",
       [&] {
         return el("Equal", {el("Name", {}), txt("Abc")});
       },
       1},
      {"NotEqual Name Abd",
       [&] {
         return el("NotEqual", {el("Name", {}), txt("Abd")});
       },
       1},
      {"Equal to a missing path",
       [&] {
         return el("Equal", {el("Name", {}), el("Missing", {el("Path", {})})});
       },
       0},
      {"Equal a b then missing",
       [&] {
         return el("Equal", {el("Name", {}), txt("Abc"), el("None", {})});
       },
       0},
      {"caseSensitive FALSE",
       [&] {
         return attr(el("Equal", {el("Name", {}), txt("aBC")}), "caseSensitive", "FALSE");
       },
       1},
      {"caseSensitive no",
       [&] {
         return attr(el("Equal", {el("Name", {}), txt("aBC")}), "caseSensitive", "no");
       },
       0},
      {"caseSensitive on the enclosing And",
       [&] {
         return attr(el("And", {el("Equal", {el("Name", {}), txt("aBC")})}), "caseSensitive",
                     "false");
       },
       0},
      {"caseless BeginsWith",
       [&] {
         return attr(el("BeginsWith", {el("Name", {}), txt("AB")}), "caseSensitive", "false");
       },
       1},
      {"EndsWith",
       [&] {
         return el("EndsWith", {el("Name", {}), txt("bc")});
       },
       1},
      {"Contains chained",
       [&] {
         return el("Contains", {el("Name", {}), txt("bc"), txt("c")});
       },
       1},
      {"Contains fails",
       [&] {
         return el("Contains", {el("Name", {}), txt("x")});
       },
       0},
      {"path Deep.B",
       [&] {
         return el("Equal", {el("Deep", {el("B", {txt("t")})}), txt("deep")});
       },
       1},
      {"path Deep.C is missing",
       [&] {
         return el("Equal", {el("Deep", {el("C", {})}), txt("deep")});
       },
       0},
      {"Exists Sub", [&] { return el("Exists", {el("Sub", {})}); }, 1},
      {"Exists X (not a direct child)", [&] { return el("Exists", {el("X", {})}); }, 0},
      {"Not over white space and a false expression",
       [&] {
         return el("Not", {txt(" "), el("Equal", {el("Name", {}), txt("x")})});
       },
       0},
      {"Not over a false expression",
       [&] {
         return el("Not", {el("Equal", {el("Name", {}), txt("x")})});
       },
       1},
      {"Or skips text",
       [&] {
         return el("Or", {txt(" "), el("Equal", {el("Name", {}), txt("x")})});
       },
       0},
      {"Equivalence", [&] { return el("Equivalence", {}); }, 1},
      {"an operand as expression", [&] { return el("Name", {}); }, 1},
      {"white space is an operand",
       [&] {
         return el("Equal", {txt("\n  "), el("Name", {}), txt("Abc")});
       },
       0},
  };
  LogCapture capture;
  for (Case const &c : cases) {
    KivFilter f = newFilter();
    f.appendChild(c.expression());
    EXPECT_EQ(f.passes(target) != 0, c.expected != 0) << c.what;
    EXPECT_EQ(kivFilterPasses(f, target) != 0, c.expected != 0) << c.what;
  }
}

TEST_F(Filters, EmptyFiltersAndPlainElements) {
  EXPECT_NE(newFilter().passes(target), 0) << "no element child passes everything";
  KivFilter withText = newFilter();
  withText.appendChild(txt("x"));
  EXPECT_NE(withText.passes(target), 0);
  EXPECT_EQ(KivFilter().passes(target), 0) << "empty handle";
  KivDOMElement plain = el("ObjectFilter", {el("Equal", {el("Name", {}), txt("Abd")})});
  EXPECT_EQ(kivFilterPasses(plain, target), 0);
  plain = el("ObjectFilter", {el("Equal", {el("Name", {}), txt("Abc")})});
  EXPECT_NE(kivFilterPasses(plain, target), 0) << "a plain element filters by its content";
  EXPECT_EQ(KivFilter(plain).passes(target), 0) << "the handle's bridge rule";
}

TEST_F(Filters, ClassAndPrototype) {
  KivFilter f = newFilter();
  ASSERT_NE(f.getRealObj(), nullptr);
  EXPECT_EQ(text(f.getNodeName()), "Filter");
  EXPECT_EQ(f.isOfType(kivClassFilter), 1);
  EXPECT_EQ(f.isOfType(kivClassDomElement), 1);
}

TEST_F(Filters, BuilderAppendsAndWraps) {
  KivFilter f = newFilter();
  EXPECT_EQ(f.appendExpression(KivString("Age"), 0x4003bL, KivString("1")).getRealObj(), nullptr)
      << "Or is no comparison";
  EXPECT_EQ(f.getFirstChild().getRealObj(), nullptr);
  KivDOMNode a = f.appendExpression(KivString("Name"), 0x40041L, KivString("Abc"));
  KivDOMNode b = f.appendExpression(KivString("N"), 0x4003dL, 9L);
  KivDOMNode c = f.appendExpression(KivString("Name"), 0x4006bL, KivString("b"));
  ASSERT_NE(c.getRealObj(), nullptr);
  KivDOMNode wrapper = f.appendOperator(0x4003cL);
  EXPECT_EQ(text(wrapper.getNodeName()), "And");
  EXPECT_EQ(f.getFirstChild(), wrapper);
  EXPECT_EQ(wrapper.getNextSibling().getRealObj(), nullptr);
  EXPECT_EQ(wrapper.getFirstChild(), a);
  EXPECT_EQ(a.getNextSibling(), b);
  EXPECT_EQ(b.getNextSibling(), c);
  EXPECT_NE(f.passes(target), 0) << "Abc and 10 > 9 numerically; Name contains b";
  target.get(KivString("N")).setString(KivString("8"));
  EXPECT_EQ(f.passes(target), 0);
}

TEST_F(Filters, NumericFormMarksTheExpression) {
  KivFilter f = newFilter();
  KivDOMElement e(f.appendExpression(KivString("Age"), 0x4003dL, -5L));
  ASSERT_NE(e.getRealObj(), nullptr);
  EXPECT_EQ(text(e.getNodeName()), "Gt");
  EXPECT_EQ(text(e.getAttribute(KivString("dt"))), "int");
  EXPECT_EQ(text(e.getFirstChild().getNodeName()), "Age");
  EXPECT_EQ(text(e.getFirstChild().getNextSibling().getNodeValue()), "-5");
  // Its written form and parse back: event_xml_test.cpp.
  EXPECT_NE(f.passes(el("T", {el("Age", {txt("-3")})})), 0);
  EXPECT_EQ(f.passes(el("T", {el("Age", {txt("-7")})})), 0);
}

TEST_F(Filters, OperandValues) {
  KivString s;
  long n = -1;
  KivFilter::getOperandValue(s, KivProcess::nameToTag(KivString("Name")), target);
  EXPECT_EQ(text(s), "Abc");
  KivFilter::getOperandValue(s, KivProcess::nameToTag(KivString("Nope")), target);
  EXPECT_EQ(s.getRealObj(), nullptr);
  KivFilter::getOperandValue(n, KivProcess::nameToTag(KivString("N")), target);
  EXPECT_EQ(n, 10);
  KivFilter::getOperandValue(n, KivProcess::nameToTag(KivString("Nope")), target);
  EXPECT_EQ(n, 0);
  KivFilter::getOperandValue(s, KivXPointer(KivString("Name")), target);
  EXPECT_EQ(text(s), "Abc");
  KivFilter::getOperandValue(s, KivXPointer(KivString("Sub.Y")), target);
  EXPECT_EQ(s.getRealObj(), nullptr);
  KivFilter::getOperandValue(s, txt("lit"), target);
  EXPECT_EQ(text(s), "lit");
  KivFilter::getOperandValue(n, txt("-5"), target);
  EXPECT_EQ(n, -5);
  KivFilter::getOperandValue(n, el("N", {el("Deeper", {})}), target);
  EXPECT_EQ(n, 10) << "an element operand reads its own tag, no path walk";
}

// A handle class aggregating a filter, overriding nothing.
class PlainOuter : public KivFilter {
 public:
  PlainOuter() : KivFilter((KivDummy *)0, (KivDummy *)kivClassFilter) {}
};

TEST_F(Filters, AggregatedBitCareAnswersEmptyWithoutEndlessForwarding) {
  PlainOuter outer;
  ASSERT_NE(outer.getRealObj(), nullptr);
  LogCapture capture;
  EXPECT_EQ(outer.bitCare(KivString("F"), 0x400feL, 1L).getRealObj(), nullptr);
  EXPECT_EQ(capture.count("bitCare"), 1) << "one debug line";
  EXPECT_NE(outer.appendExpression(KivString("Name"), 0x40041L, KivString("Abc")).getRealObj(),
            nullptr)
      << "form 5 reaches form 1 through the outer handle";
  EXPECT_NE(outer.passes(target), 0);
}

}  // namespace
