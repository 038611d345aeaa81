// The node base: answers of a kind without a feature, change capture, the
// path of a node and moving all children.
#include <KivDOMCharacterData.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXPointer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNode.h"

namespace {

// Supplies short ways to make elements and to list a parent's children, on top of the document of
// the base fixture.
class NodeTest : public DOMTest {
 protected:
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  // Follows the sibling links from the first child, so a comparison checks the order of the
  // children and the links as well as the names.
  static std::vector<std::string> names(KivDOMNode const &parent) {
    std::vector<std::string> out;
    for (KivDOMNode c = parent.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
      out.push_back(text(c.getNodeName()));
    return out;
  }
};

typedef std::vector<std::string> Names;

TEST_F(NodeTest, ThePlainNodeAnswersEmptyResults) {
  // The base class is created directly, since no factory call in these tests yields a plain node.
  KivDOMNode n(static_cast<KivBridgeToObject *>(new KivRDOMNode()));
  KivDOMNode other = element("x");
  EXPECT_EQ(n.getNodeType(), 0);
  EXPECT_EQ(n.getNodeID(), kivClassDomNode);
  EXPECT_TRUE(isNullString(n.getNodeName()));
  // The base refuses children by returning a null handle instead of throwing, and it answers the
  // same way for cloning, parent and owner.
  EXPECT_EQ(n.appendChild(other).getRealObj(), nullptr);
  EXPECT_EQ(n.cloneNode(1).getRealObj(), nullptr);
  EXPECT_EQ(n.getParentNode().getRealObj(), nullptr);
  EXPECT_EQ(n.getOwnerDocument().getRealObj(), nullptr);
  EXPECT_EQ(n.createAnother().getRealObj(), nullptr);
  EXPECT_EQ(n.isOfType(kivClassDomNode), 1);
  EXPECT_EQ(n.isOfType(kivClassObject), 1);
  EXPECT_EQ(n.isOfType(kivClassDomChildNode), 0);
}

TEST_F(NodeTest, InsertBeforeChangesNothingOnAnyNode) {
  KivDOMElement p = element("p"), a = element("a"), n = element("n");
  p.appendChild(a);
  // insertBefore returns a null handle and moves nothing, even though the reference node is a real
  // child of p. The new node keeps the document as its parent.
  EXPECT_EQ(p.insertBefore(n, a).getRealObj(), nullptr);
  EXPECT_EQ(names(p), Names{"a"});
  EXPECT_EQ(n.getParentNode(), doc);
}

TEST_F(NodeTest, TheRecordTagsAreTheFrameworkNames) {
// Expands to one check for each row of the tag table: the constant kivTag plus the name must map
// back to exactly that name. A row added to the table is therefore tested without further work
// here.
#define KIV_NAME_CHECK_(name, n) EXPECT_EQ(text(KivProcess::tagToName(kivTag##name)), #name);
  KIV_DOM_TAG_TABLE(KIV_NAME_CHECK_)
#undef KIV_NAME_CHECK_
}

TEST_F(NodeTest, CaptureSwitchesAnswerThePreviousState) {
  KivDOMElement e = element("e");
  EXPECT_EQ(e.capturingChanges(), 0);
  // Both switches return the state before the call, so a caller can restore it later: the first
  // call gives 0, the second 1.
  EXPECT_EQ(e.captureChangesON(), 0);
  EXPECT_EQ(e.captureChangesON(), 1);
  KivDOMElement changes = e.getChanges();
  EXPECT_EQ(changes.getNodeID(), kivTagKIVDeltas);
  EXPECT_EQ(changes.getLength(), 0);
  // Repeated calls return the same element while capture is on, so a handle taken early shows
  // later records, as the append below does.
  EXPECT_EQ(e.getChanges(), changes);
  e.appendChild(element("c"));
  EXPECT_EQ(changes.getLength(), 1);
  EXPECT_EQ(e.captureChangesOFF(), 1);
  EXPECT_EQ(e.captureChangesOFF(), 0);
  // After capture is switched off, getChanges gives a new, empty element. Records still needed
  // must be fetched before the switch; a handle already held stays a separate object.
  KivDOMElement fresh = e.getChanges();
  EXPECT_NE(fresh, changes);
  EXPECT_EQ(fresh.getNodeID(), kivTagKIVDeltas);
  EXPECT_EQ(fresh.getLength(), 0);
}

// Switching capture on walks the subtree once. It is not a property that children inherit, so
// nodes added afterwards have to be switched on by themselves.
TEST_F(NodeTest, AnElementCapturesItsSubtreeAsItStands) {
  KivDOMElement p = element("p"), c = element("c"), g = element("g");
  p.appendChild(c);
  c.appendChild(g);
  p.captureChangesON();
  EXPECT_EQ(c.capturingChanges(), 1);
  EXPECT_EQ(g.capturingChanges(), 1);
  KivDOMElement later = element("later");
  p.appendChild(later);
  EXPECT_EQ(later.capturingChanges(), 0);
  // A change to a child is recorded in the child's own changes.
  g.appendChild(element("x"));
  EXPECT_EQ(g.getChanges().getLength(), 1);
  // The single record in p is the append of "later"; the append below g did not travel up to it.
  EXPECT_EQ(p.getChanges().getLength(), 1);
  // Switching off walks down the subtree too, and so reaches the grandchild g.
  p.captureChangesOFF();
  EXPECT_EQ(g.capturingChanges(), 0);
}

TEST_F(NodeTest, AppendRecordsHoldAClone) {
  KivDOMElement p = element("p"), c = element("c");
  c.setAttribute(KivString("x"), KivString("1"));
  p.captureChangesON();
  p.appendChild(c);
  // Changes the original after it was recorded. The record must still say "1", which it could not
  // if it held the node itself.
  c.setAttribute(KivString("x"), KivString("2"));
  KivDOMNode record = p.getChanges().getFirstChild();
  EXPECT_EQ(record.getNodeID(), kivTagAppendChild);
  KivDOMElement copy(record.getFirstChild());
  EXPECT_EQ(text(copy.getNodeName()), "c");
  // Putting the original into the record would also take it away from p, as a node has one parent.
  EXPECT_NE(copy, c);
  EXPECT_EQ(text(copy.getAttribute(KivString("x"))), "1");
}

TEST_F(NodeTest, RemoveAndReplaceRecords) {
  KivDOMElement p = element("p"), a = element("a"), b = element("b"), n = element("n");
  p.appendChild(a);
  p.appendChild(b);
  p.captureChangesON();
  KivDOMElement stranger = element("stranger");
  p.removeChild(stranger);  // recorded though not a child
  p.replaceChild(n, a);
  KivDOMElement changes = p.getChanges();
  // Both operations must have left a record before the items are read.
  ASSERT_EQ(changes.getLength(), 2);
  KivDOMNode removed = changes.item(0);
  EXPECT_EQ(removed.getNodeID(), kivTagRemoveChild);
  EXPECT_EQ(names(removed), Names{"stranger"});
  KivDOMNode replaced = changes.item(1);
  EXPECT_EQ(replaced.getNodeID(), kivTagReplaceChild);
  // A replace record holds the new child first and the old one second, in the order of the
  // arguments.
  EXPECT_EQ(names(replaced), (Names{"n", "a"}));
  // In the tree itself n took the place of a, in front of b, and the unrelated removal had no
  // effect.
  EXPECT_EQ(names(p), (Names{"n", "b"}));
}

TEST_F(NodeTest, WithoutADefaultDocumentAParentlessElementStillRecords) {
  // With no default document, an element from the factory has no parent at all. Recording must
  // then work without reaching a document through the node.
  KivFactory::setDefaultDoc(KivDOMDocument());
  KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  ASSERT_NE(e.getRealObj(), nullptr);
  EXPECT_EQ(e.getParentNode().getRealObj(), nullptr);
  e.captureChangesON();
  KivDOMElement c(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  e.appendChild(c);
  e.setAttribute(KivString("a"), KivString("v"));
  KivDOMElement changes = e.getChanges();
  ASSERT_EQ(changes.getLength(), 2);
  EXPECT_EQ(changes.item(0).getNodeID(), kivTagAppendChild);
  EXPECT_EQ(changes.item(1).getNodeID(), kivTagSetAttribute);
}

TEST_F(NodeTest, EditRecordsHoldBeforeAndAfter) {
  KivDOMElement p = element("p");
  KivRDOMNode *real = kivDOMReal<KivRDOMNode>(p);
  p.captureChangesON();
  // Calls the recording step directly, without a text node: the arguments are the operation's tag,
  // the text before and the text after, here with the first character deleted.
  real->_recordEdit(kivTagDeleteData, KivString("abc"), KivString("bc"));
  KivDOMNode record = p.getChanges().getFirstChild();
  EXPECT_EQ(record.getNodeID(), kivTagDeleteData);
  EXPECT_EQ(names(record), (Names{"Before", "After"}));
  KivDOMElement before(record.getFirstChild());
  EXPECT_EQ(text(before.getFirstChild().getNodeValue()), "abc");
  // The texts are marked as strings: 2 is the code that _getDataTypeStr names "string".
  EXPECT_EQ(before.getDataType(), 2);
  EXPECT_EQ(text(before.getNextSibling().getFirstChild().getNodeValue()), "bc");
}

TEST_F(NodeTest, ThePathStopsBelowTheAncestorNamedLikeTheRoot) {
  KivDOMElement top = element("Root"), a = element("A"), b = element("B"), c = element("C");
  top.appendChild(a);
  a.appendChild(b);
  b.appendChild(c);
  // A second element with the same name, not the ancestor itself: the path compares names, so any
  // element called "Root" will do.
  KivDOMElement root = element("Root");
  // The walk goes up from c through B and A and ends at Root, whose name is left out.
  EXPECT_EQ(text(c.getXPointer(root)), "A.B.C");
  EXPECT_EQ(text(a.getXPointer(root)), "A");
  // The nearest such ancestor decides.
  KivDOMElement inner = element("Root");
  c.appendChild(inner);
  KivDOMElement d = element("D");
  inner.appendChild(d);
  // The path is only "D" because inner, the direct parent, already matches. Going on to the outer
  // Root would have given a longer path.
  EXPECT_EQ(text(d.getXPointer(root)), "D");
  // No such ancestor: every ancestor's name, up to the top.
  KivDOMElement other = element("Other");
  // top was never appended, but a detached element has its document as parent, so the walk
  // continues beyond Root.
  EXPECT_EQ(text(c.getXPointer(other)), "#document.#document.Root.A.B.C");
}

TEST_F(NodeTest, TransferChildrenMovesEveryChildInOrder) {
  KivDOMElement from = element("from"), to = element("to");
  for (char const *n : {"a", "b", "c"}) from.appendChild(element(n));
  to.appendChild(element("x"));
  KivDOMNode none;
  // A null target must leave the children where they are instead of taking them out first.
  from.transferChildren(none);
  EXPECT_EQ(names(from), (Names{"a", "b", "c"}));
  from.transferChildren(to);
  EXPECT_EQ(names(from), Names{});
  // The moved children come after the one already there, and their own order is kept.
  EXPECT_EQ(names(to), (Names{"x", "a", "b", "c"}));
}

// A move into the node's own subtree would make a loop: with g as the target, a would become a
// child of g, which itself lies below a. Target, child and grandchild are all tried, so a check of
// the direct parent alone would not pass.
TEST_F(NodeTest, TransferChildrenIntoItselfOrBelowChangesNothing) {
  KivDOMElement p = element("p"), a = element("a"), b = element("b"), g = element("g");
  p.appendChild(a);
  p.appendChild(b);
  a.appendChild(g);
  p.transferChildren(p);
  p.transferChildren(a);
  p.transferChildren(g);
  EXPECT_EQ(names(p), (Names{"a", "b"}));
  EXPECT_EQ(names(a), Names{"g"});
}

}  // namespace
