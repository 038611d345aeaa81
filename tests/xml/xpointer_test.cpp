// XPointer paths: the empty path from the factory, paths as strings, and the
// element's look-up by path.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXPointer.h>
#include <gtest/gtest.h>

#include <string>

#include "core/KivFactoryInternals.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMElement.h"

namespace {

// An element whose own get (name) and set (name) find and make child
// elements by name: find walks through exactly these.
class PathElement : public KivRDOMElement {
 public:
  using KivRDOMElement::get;
  using KivRDOMElement::set;
  // Counts calls of set (name) on all PathElement objects together. It has to be static because a
  // creating find calls set on the start element and then on children made along the way.
  static int sets;

  KivObject createAnother() override { return KivObject(new PathElement()); }
  // Starts the look-up with a null node; with two children of the same name, FindWalksChildNames
  // expects the first one appended.
  KivDOMElement get(KivString const &name) override {
    KivDOMNode none;
    return kivDOMHandle<KivDOMElement>(getNamedItem(KivNameToTag(name), none));
  }
  // Appends without checking whether the name is already there, so a second call with the same
  // name would add a twin. The child is a PathElement too, so the next name of a path reaches
  // these overrides again.
  KivDOMNode set(KivString const &name) override {
    ++sets;
    KivDOMElement child = kivDOMHandle<KivDOMElement>(new PathElement());
    child.setNodeName(name);
    appendChild(child);
    return child;
  }
};
int PathElement::sets = 0;

class XPointerTest : public DOMTest {
 protected:
  static KivDOMElement pathElement(char const *name) {
    KivDOMElement e = kivDOMHandle<KivDOMElement>(new PathElement());
    e.setNodeName(KivString(name));
    return e;
  }
  static KivXPointer path(char const *p) { return KivXPointer(KivString(p)); }
};

TEST_F(XPointerTest, FactoryPathIsEmpty) {
  KivXPointer made(KivFactory::getObjectStatic(kivClassXPointer, 0L));
  ASSERT_NE(made.getRealObj(), nullptr);
  EXPECT_EQ(made.length(), 0);
  EXPECT_EQ(made.getClassID(), kivClassXPointer);
  // The two class queries differ on a path: one reports the path class itself, the other the
  // string class.
  EXPECT_EQ(made.getKivClassID(), kivClassString);
  KivXPointer another(made.createAnother());
  EXPECT_EQ(another.getClassID(), kivClassXPointer);
  EXPECT_EQ(another.length(), 0);
}

TEST_F(XPointerTest, PathOnAStringIsThatString) {
  KivXPointer p = path("A.B");
  EXPECT_EQ(p.length(), 3);
  EXPECT_EQ(p.equals(KivString("A.B")), 1);
  // Equality is checked from both sides, since each call runs the equals of a different left-hand
  // object.
  EXPECT_EQ(KivString("A.B").equals(p), 1);
  EXPECT_EQ(text(p), "A.B");
}

TEST_F(XPointerTest, FindWalksChildNames) {
  KivDOMElement s = pathElement("S");
  KivDOMElement a = pathElement("A"), b = pathElement("B"), b2 = pathElement("B");
  s.appendChild(a);
  a.appendChild(b);
  a.appendChild(b2);
  // Empty pieces between dots are skipped: "A..B" gives A, nothing, B and still ends at b. b2 has
  // the same name but comes later, so it must not be the answer.
  for (char const *p : {"A.B", "A..B", ".A.B.", "A...B"}) EXPECT_EQ(s.find(path(p), 0), b) << p;
  EXPECT_EQ(s.find(path("A"), 0), a);
  // With no name left to follow, the walk never leaves s.
  for (char const *p : {"", "..", "."}) EXPECT_EQ(s.find(path(p), 0), s) << p;
  // A handle without a path object counts as an empty path, with or without the creating flag.
  KivXPointer none;
  EXPECT_EQ(s.find(none, 0), s);
  EXPECT_EQ(s.find(none, 1), s);
  // The start element's own name is not part of the path.
  EXPECT_EQ(s.find(path("S.A"), 0).getRealObj(), nullptr);
}

TEST_F(XPointerTest, FindCreatesOnlyWhenAsked) {
  KivDOMElement s = pathElement("S");
  // The counter outlives each test, so it is reset before the calls are counted.
  PathElement::sets = 0;
  EXPECT_EQ(s.find(path("X.Y"), 0).getRealObj(), nullptr);
  EXPECT_EQ(s.hasChildNodes(), 0);
  EXPECT_EQ(PathElement::sets, 0);
  // Neither name exists yet, so set runs once on s for X and once on X for Y, which brings the
  // counter to 2.
  KivDOMNode y = s.find(path("X.Y"), 1);
  ASSERT_NE(y.getRealObj(), nullptr);
  EXPECT_EQ(text(y.getNodeName()), "Y");
  KivDOMNode x = s.getFirstChild();
  EXPECT_EQ(text(x.getNodeName()), "X");
  EXPECT_EQ(y.getParentNode(), x);
  EXPECT_EQ(PathElement::sets, 2);
  // Asking to create again must return the same node: both names are now found, so the counter
  // stays at 2 and s keeps one child.
  EXPECT_EQ(s.find(path("X.Y"), 1), y);
  EXPECT_EQ(PathElement::sets, 2);
  EXPECT_EQ(s.getChildNodes().getLength(), 1);
}

// A plain element's own get (name) and set (name): the path is made of
// typed-value children, found again without creating.
TEST_F(XPointerTest, FindOnAPlainElementMakesAndFindsThePath) {
  KivDOMElement s = doc.createElement(KivString("S"));
  EXPECT_EQ(s.find(path("a.b"), 0).getRealObj(), nullptr);
  EXPECT_EQ(s.hasChildNodes(), 0);
  KivDOMNode b = s.find(path("a.b"), 1);
  ASSERT_NE(b.getRealObj(), nullptr);
  EXPECT_EQ(text(b.getNodeName()), "b");
  KivDOMElement a = s.get(KivString("a"));
  ASSERT_NE(a.getRealObj(), nullptr);
  EXPECT_EQ(b.getParentNode(), a);
  EXPECT_EQ(a.get(KivString("b")), b);
  EXPECT_EQ(s.find(path("a.b"), 0), b);
  EXPECT_EQ(s.find(path("a.b"), 1), b);
  // After two creating calls each level still holds one child, so the second call added nothing.
  EXPECT_EQ(s.getLength(), 1);
  EXPECT_EQ(a.getLength(), 1);
}

// Neither a node list nor a path is made from XML but under the trusted
// switch.
TEST_F(XPointerTest, NodeListAndPathAreLocalClasses) {
  for (long id : {static_cast<long>(kivClassXPointer), static_cast<long>(kivClassDomNodeList)}) {
    EXPECT_EQ(kivFactoryXmlPrototype(id, 0).getRealObj(), nullptr) << id;
    EXPECT_NE(kivFactoryXmlPrototype(id, 1).getRealObj(), nullptr) << id;
  }
  // The contrast case: an ordinary element class is available even with the switch off.
  EXPECT_NE(kivFactoryXmlPrototype(kivClassDomElement, 0).getRealObj(), nullptr);
}

TEST_F(XPointerTest, FindOnOtherNodesIsEmpty) {
  // The handle has the element type but holds a text node, so even a creating find has to come
  // back empty.
  KivDOMElement onText(doc.createTextNode(KivString("t")));
  EXPECT_EQ(onText.find(path("A"), 1).getRealObj(), nullptr);
  KivDOMElement nothing;
  EXPECT_EQ(nothing.find(path("A"), 1).getRealObj(), nullptr);
}

}  // namespace
