// Walks over a visitor: the document's, the element's (begin, attributes,
// content, end), the live view's and the result list's, and the guard of
// walks over containers that hold themselves.
#include <KivDOMAttribute.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMText.h>
#include <KivString.h>
#include <KivVisitor.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivWalkGuard.h"

namespace {

typedef std::vector<std::string> Calls;

// Records each visit as "Kind name" and answers 1, or the answer set for
// that record.
class RecordingVisitor : public KivVisitor {
 public:
  Calls calls;
  // Keyed by the whole record, so visits with the same record, such as three of "ElemEnd x", all
  // get the same answer.
  std::map<std::string, int> answers;
  std::function<void(KivDOMText &)> onText;

  int visitDocumentBegin(KivDOMDocument &) override { return note("DocBegin"); }
  int visitDocumentEnd(KivDOMDocument &) override { return note("DocEnd"); }
  int visitElementBegin(KivDOMElement &e) override {
    return note("ElemBegin " + text(e.getNodeName()));
  }
  int visitElementEnd(KivDOMElement &e) override {
    return note("ElemEnd " + text(e.getNodeName()));
  }
  int visitText(KivDOMText &t) override {
    // The answer is settled before onText runs, so a callback that changes the tree does not alter
    // what this visit returns.
    int answer = note("Text " + text(t.getData()));
    if (onText) onText(t);
    return answer;
  }
  int visitAttribute(KivDOMAttribute &a) override { return note("Attr " + text(a.getName())); }

 private:
  int note(std::string const &what) {
    calls.push_back(what);
    auto it = answers.find(what);
    return it == answers.end() ? 1 : it->second;
  }
};

// Supplies the elements for the walks. The member a holds the sample tree's root only once build()
// has run.
class WalkTest : public DOMTest {
 protected:
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  // <a x="1"><b/>t</a> as the document's element.
  void build() {
    a = element("a");
    a.setAttribute(KivString("x"), KivString("1"));
    a.appendChild(element("b"));
    a.appendChild(doc.createTextNode(KivString("t")));
    doc.appendChild(a);
  }
  KivDOMElement a;
};

TEST_F(WalkTest, DocumentOrderAndAnswers) {
  build();
  // Attributes come between an element's begin and its content, and the end follows the last
  // child.
  Calls const all{"DocBegin",  "ElemBegin a", "Attr x",    "ElemBegin b",
                  "ElemEnd b", "Text t",      "ElemEnd a", "DocEnd"};
  struct Case {
    char const *stopAt;
    int answer;
    size_t visits;  // how many of `all` are made
  };
  // For these visits an answer other than 1 stops the walk and becomes its result. "Text t"
  // answering 2 gives six visits and a result of 2, with neither "ElemEnd a" nor "DocEnd" made.
  // The first case sets no answer and runs to the end.
  for (Case const &c : {Case{"", 1, 8}, Case{"DocEnd", 9, 8}, Case{"Text t", 2, 6},
                        Case{"ElemBegin b", 0, 4}, Case{"Attr x", 0, 3}, Case{"Attr x", 5, 3},
                        Case{"ElemEnd a", 3, 7}, Case{"DocBegin", 0, 1}}) {
    RecordingVisitor v;
    if (*c.stopAt != 0) v.answers[c.stopAt] = c.answer;
    EXPECT_EQ(doc.traverse(v), c.answer) << c.stopAt;
    EXPECT_EQ(v.calls, Calls(all.begin(), all.begin() + c.visits)) << c.stopAt;
  }
}

// A nonzero answer lets the next attribute be visited, and the last answer decides whether the
// content follows. With x 2 and y 1 the walk goes on and returns 1; with x 1 and y 2 it ends after
// y and returns 2; with x 0, y is not visited.
TEST_F(WalkTest, AttributeVisitsStopOnlyAtZero) {
  KivDOMElement e = element("e");
  e.setAttribute(KivString("x"), KivString("1"));
  e.setAttribute(KivString("y"), KivString("2"));
  e.appendChild(element("c"));
  struct Case {
    int x, y, answer;
    Calls calls;
  };
  for (Case const &c :
       {Case{2, 1, 1, {"ElemBegin e", "Attr x", "Attr y", "ElemBegin c", "ElemEnd c", "ElemEnd e"}},
        Case{1, 2, 2, {"ElemBegin e", "Attr x", "Attr y"}},
        Case{0, 1, 0, {"ElemBegin e", "Attr x"}}}) {
    RecordingVisitor v;
    v.answers["Attr x"] = c.x;
    v.answers["Attr y"] = c.y;
    EXPECT_EQ(e.traverse(v), c.answer);
    EXPECT_EQ(v.calls, c.calls);
  }
}

TEST_F(WalkTest, EmptyElementAndDocument) {
  RecordingVisitor v;
  EXPECT_EQ(doc.traverse(v), 1);
  EXPECT_EQ(v.calls, (Calls{"DocBegin", "DocEnd"}));
  KivDOMElement e = element("e");
  RecordingVisitor w;
  EXPECT_EQ(e.traverse(w), 1);
  EXPECT_EQ(w.calls, (Calls{"ElemBegin e", "ElemEnd e"}));
}

// The comment yields 0 without a call on the recorder, so the element after it is not reached and
// the parent gets no end visit. Walking the child list alone stops in the same way.
TEST_F(WalkTest, NodesWithoutAVisitEndTheWalk) {
  KivDOMElement e = element("e");
  e.appendChild(doc.createComment(KivString("c")));
  e.appendChild(element("after"));
  RecordingVisitor v;
  EXPECT_EQ(e.traverse(v), 0);
  EXPECT_EQ(v.calls, (Calls{"ElemBegin e"}));
  RecordingVisitor w;
  EXPECT_EQ(e.getChildNodes().traverse(w), 0);
  EXPECT_TRUE(w.calls.empty());
}

TEST_F(WalkTest, InlineValueIsVisitedAsTextAndStaysInline) {
  struct Case {
    char const *what;
    std::function<void(KivRDOMParentNode *)> fill;
    char const *data;
  };
  for (Case const &c :
       {Case{"long", [](KivRDOMParentNode *p) { p->appendChild(42L, nullptr); }, "Text 42"},
        Case{"string", [](KivRDOMParentNode *p) { p->appendChild(KivString("s"), nullptr); },
             "Text s"},
        Case{"bool", [](KivRDOMParentNode *p) { p->appendChild(1, nullptr); }, "Text 1"}}) {
    KivDOMElement e = element("e");
    KivRDOMParentNode *p = kivDOMReal<KivRDOMParentNode>(e);
    c.fill(p);
    // Taken before the walks and compared after them: being shown to the visitor as a text must
    // not change how the parent holds the value.
    int8_t const kind = p->_contentKind();
    RecordingVisitor v;
    EXPECT_EQ(e.getChildNodes().traverse(v), 1) << c.what;
    EXPECT_EQ(v.calls, (Calls{c.data})) << c.what;
    RecordingVisitor w;
    // An inline value's answer counts like a text node's: 4 ends the element's walk before its end
    // visit.
    w.answers[c.data] = 4;
    EXPECT_EQ(e.traverse(w), 4) << c.what;
    EXPECT_EQ(w.calls, (Calls{"ElemBegin e", c.data})) << c.what;
    EXPECT_EQ(p->_contentKind(), kind) << c.what;
  }
}

// An object value whose text is the null object: nothing to visit.
class NoText : public KivRObject {
 public:
  KivString toString() override { return KivString(); }
};

TEST_F(WalkTest, InlineValueWithoutTextVisitsNothing) {
  KivDOMElement e = element("e");
  KivRDOMParentNode *p = kivDOMReal<KivRDOMParentNode>(e);
  KivObject value(new NoText());
  p->appendChild(value, nullptr);
  // Makes sure the value is held inline as an object; otherwise the walk below would test another
  // kind of content.
  ASSERT_EQ(p->_contentKind(), KivRDOMParentNode::kivContentObject);
  RecordingVisitor v;
  EXPECT_EQ(e.getChildNodes().traverse(v), 1);
  EXPECT_TRUE(v.calls.empty());
  // The empty string is a text: visited.
  KivDOMElement f = element("f");
  kivDOMReal<KivRDOMParentNode>(f)->appendChild(KivString(""), nullptr);
  // v recorded nothing in the first walk, so it can be used again and its calls come from this
  // walk alone.
  EXPECT_EQ(f.getChildNodes().traverse(v), 1);
  EXPECT_EQ(v.calls, (Calls{"Text "}));
}

// Once the visited text has left the tree, the walk does not go on to its former sibling. The
// content still counts as walked to the end with 1, so the element gets its end visit, and the one
// child left is the element that was not visited.
TEST_F(WalkTest, VisitorRemovingTheVisitedTextEndsTheWalk) {
  KivDOMElement e = element("e");
  e.appendChild(doc.createTextNode(KivString("t")));
  e.appendChild(element("never"));
  RecordingVisitor v;
  v.onText = [&](KivDOMText &t) { e.removeChild(t); };
  EXPECT_EQ(e.traverse(v), 1);
  EXPECT_EQ(v.calls, (Calls{"ElemBegin e", "Text t", "ElemEnd e"}));
  EXPECT_EQ(e.getChildNodes().getLength(), 1);
}

TEST_F(WalkTest, ResultListGoesOnForAnythingButZero) {
  KivDOMElement r = element("R");
  for (char const *n : {"x", "x", "x"}) r.appendChild(element(n));
  KivDOMNodeList found = r.getElementsByTagName(KivString("x"));
  RecordingVisitor v;
  // Within an element's content a 3 would stop the walk. Here all three elements are still walked,
  // two visits each, and the 3 is returned at the end.
  v.answers["ElemEnd x"] = 3;
  EXPECT_EQ(found.traverse(v), 3);
  EXPECT_EQ(v.calls.size(), 6u);
  RecordingVisitor w;
  w.answers["ElemBegin x"] = 0;
  EXPECT_EQ(found.traverse(w), 0);
  EXPECT_EQ(w.calls, (Calls{"ElemBegin x"}));
  KivDOMNodeList none = r.getElementsByTagName(KivString("y"));
  RecordingVisitor u;
  // With nothing to visit the answer is 1, the same as for a walk that ran through.
  EXPECT_EQ(none.traverse(u), 1);
  EXPECT_TRUE(u.calls.empty());
}

// The guards compare container addresses, so two plain ints serve as containers. While outer and
// inner live, a is refused although b was entered after it, and b is refused as the innermost one.
// Leaving the scope ends b's walk, so it can be entered again while a is still being walked.
TEST(WalkGuard, AContainerMetAgainOnTheSameWalkIsNotEntered) {
  int a = 0, b = 0;
  KivWalkGuard outer(&a);
  EXPECT_TRUE(outer.entered());
  {
    KivWalkGuard inner(&b);
    EXPECT_TRUE(inner.entered());
    KivWalkGuard again(&a);
    EXPECT_FALSE(again.entered());
    KivWalkGuard deeper(&b);
    EXPECT_FALSE(deeper.entered());
  }
  KivWalkGuard later(&b);  // b's walk has ended
  EXPECT_TRUE(later.entered());
}

}  // namespace
