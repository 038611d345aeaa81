// Node lists: live views of a parent's children (and their cursor) and
// result lists of the search by name.
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMParentNode.h"

namespace {

// Checks two kinds of node list through their handles: the live view from getChildNodes, which
// reads the parent's chain at each call, and the result list from getElementsByTagName, which
// keeps its own entries. A test builds a small tree with the helpers, changes it through the
// parent or through the list, and looks at the effect from the other side. For a live view both
// sides must agree after a change; for a result list neither may touch the other. The helper real
// reaches the implementation object, where a value can be stored without a node.
class NodeListTest : public DOMTest {
 protected:
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  KivDOMText newText(char const *data) { return doc.createTextNode(KivString(data)); }
  static KivRDOMParentNode *real(KivDOMNode const &n) { return kivDOMReal<KivRDOMParentNode>(n); }
  // The node names of list's items 0 .. length - 1.
  static std::vector<std::string> names(KivDOMNodeList const &list) {
    std::vector<std::string> out;
    for (long i = 0; i < list.getLength(); ++i) out.push_back(text(list.item(i).getNodeName()));
    return out;
  }
  // An element holding the text t, an element b and the text u.
  KivDOMElement tbu() {
    // The order fixes the indexes the tests rely on: text at 0, b at 1, text at 2.
    KivDOMElement p = element("p");
    p.appendChild(newText("t"));
    p.appendChild(element("b"));
    p.appendChild(newText("u"));
    return p;
  }
};

typedef std::vector<std::string> Names;

TEST_F(NodeListTest, LiveViewReadsTheChainAsItStands) {
  KivDOMElement p = tbu();
  KivDOMNodeList view = p.getChildNodes();
  ASSERT_NE(view.getRealObj(), nullptr);
  EXPECT_EQ(view.getClassID(), kivClassDomNodeList);
  EXPECT_EQ(view.getLength(), 3);
  EXPECT_EQ(text(view.item(1).getNodeName()), "b");
  EXPECT_EQ(view.getNamedItem(KivString("b")), p.getFirstChild().getNextSibling());
  EXPECT_EQ(view.getNamedItem(KivString("DomText")).getRealObj(), nullptr);
  EXPECT_EQ(view.getNamedItem(KivString("#text")).getRealObj(), nullptr);  // elements only
  // A live view takes a negative index as 0, while an index equal to the length gives the null
  // handle. Result lists differ: there -1 gives null.
  EXPECT_EQ(view.item(-3), p.getFirstChild());
  EXPECT_EQ(view.item(3).getRealObj(), nullptr);
  // The view was fetched before this append and is not fetched again, so the new length can only
  // come from the parent.
  p.appendChild(element("c"));
  EXPECT_EQ(view.getLength(), 4);
  EXPECT_EQ(names(view), (Names{"#text", "b", "#text", "c"}));
  KivDOMNode last = p.getLastChild();
  EXPECT_EQ(view.indexOf(last), 3);
  // It shares the name b with a child of p, so the -1 shows that indexOf compares nodes and not
  // names.
  KivDOMNode stranger = element("b");
  EXPECT_EQ(view.indexOf(stranger), -1);
  KivDOMNode none;
  EXPECT_EQ(view.indexOf(none), -1);
}

TEST_F(NodeListTest, ViewHoldsItsParent) {
  KivDOMNodeList view;
  KivDOMNode first;
  {
    KivDOMElement p = tbu();
    // When the block ends the handle p is gone, and the view must still reach all three children.
    view = p.getChildNodes();
    first = p.getFirstChild();
  }
  EXPECT_EQ(view.getLength(), 3);
  EXPECT_EQ(view.item(0), first);
  EXPECT_EQ(text(view.item(2).getNodeValue()), "u");
  // A second view of the same parent.
  KivDOMNodeList other(view.createAnother());
  EXPECT_EQ(other.getLength(), 3);
}

TEST_F(NodeListTest, NamedLookUpsByTagAndBehind) {
  KivDOMElement p = element("p");
  KivDOMElement a1 = element("a"), x = element("x"), a2 = element("a");
  for (KivDOMElement *e : {&a1, &x, &a2}) p.appendChild(*e);
  KivDOMNodeList view = p.getChildNodes();
  long const a = KivNameToTag(KivString("a"));
  EXPECT_EQ(view.getNamedItem(a), a1);
  // The second argument starts the search behind that node: behind a1 it passes x and finds a2,
  // behind a2 nothing is left. A start node that is no child of p gives null, although p has
  // children of that name.
  EXPECT_EQ(view.getNamedItem(a, a1), a2);
  EXPECT_EQ(view.getNamedItem(KivString("a"), a2).getRealObj(), nullptr);
  KivDOMNode outside = element("a");
  EXPECT_EQ(view.getNamedItem(a, outside).getRealObj(), nullptr);
  // A name the dictionary did not hold yet is entered and finds nothing.
  EXPECT_EQ(view.getNamedItem(KivString("NodeListNeverSeenName")).getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::nameToTag(KivString("NodeListNeverSeenName")),
            KivNameToTag(KivString("NodeListNeverSeenName")));
}

TEST_F(NodeListTest, InlineValueCountsAsOneChildUntilItemConvertsIt) {
  KivDOMElement p = element("p");
  // Stores the number in the element itself, with no text node made for it.
  real(p)->appendChild(42L, nullptr);
  KivDOMNodeList view = p.getChildNodes();
  EXPECT_EQ(view.getLength(), 1);
  KivDOMNode x = element("x");
  EXPECT_EQ(view.indexOf(x), -1);
  EXPECT_EQ(view.getNamedItem(KivString("x")).getRealObj(), nullptr);
  // Length, indexOf and the search by name have all run by now and must leave the number inline.
  // Only item has to hand out a node, so it turns the content into a chain.
  EXPECT_EQ(real(p)->_contentKind(), KivRDOMParentNode::kivContentLong);
  KivDOMNode t = view.item(0);
  EXPECT_EQ(real(p)->_contentKind(), KivRDOMParentNode::kivContentChain);
  EXPECT_EQ(t.getNodeType(), 12);
  EXPECT_EQ(text(t.getNodeValue()), "42");
  // The node made by item stays in the tree: it is found at 0 and the length is still 1, so the
  // value was replaced and not doubled.
  EXPECT_EQ(view.indexOf(t), 0);
  EXPECT_EQ(view.getLength(), 1);
}

TEST_F(NodeListTest, SetNamedItemReplacesInPlaceOrAppends) {
  KivDOMElement p = tbu();
  KivDOMNodeList view = p.getChildNodes();
  KivDOMNode oldB = view.item(1);
  KivDOMNode newB = element("b");
  // The return value tells the two cases apart: the replaced node when a child of that name
  // existed, null when the new node was appended. The old node also loses its parent.
  EXPECT_EQ(view.setNamedItem(newB), oldB);
  EXPECT_EQ(view.item(1), newB);
  EXPECT_EQ(oldB.getParentNode() == p, false);
  KivDOMNode c = element("c");
  EXPECT_EQ(view.setNamedItem(c).getRealObj(), nullptr);
  EXPECT_EQ(view.item(3), c);
  // A text is never found by name: appended.
  KivDOMNode t = newText("t");
  EXPECT_EQ(view.setNamedItem(t).getRealObj(), nullptr);
  // Three children from tbu, then c and the text. The null node below adds nothing.
  EXPECT_EQ(view.getLength(), 5);
  KivDOMNode none;
  EXPECT_EQ(view.setNamedItem(none).getRealObj(), nullptr);
  EXPECT_EQ(view.getLength(), 5);
}

TEST_F(NodeListTest, InsertReplaceRemoveAndAppend) {
  KivDOMElement p = tbu();
  KivDOMNodeList view = p.getChildNodes();
  KivDOMNode none;
  EXPECT_EQ(view.insertNamedItem(none, 0).getRealObj(), nullptr);
  EXPECT_EQ(view.getLength(), 3);
  KivDOMNode n = element("n");
  // An index below 0 inserts at the front, and one past the end, such as 99 with four children,
  // appends.
  EXPECT_EQ(view.insertNamedItem(n, -5), n);
  EXPECT_EQ(view.item(0), n);
  KivDOMNode m = element("m");
  view.insertNamedItem(m, 99);
  EXPECT_EQ(names(view), (Names{"n", "#text", "b", "#text", "m"}));
  KivDOMNode r = element("r");
  // Index 2 is b at this moment, because n at the front moved the first text to 1.
  view.replaceNamedItem(2, r);
  EXPECT_EQ(names(view), (Names{"n", "#text", "r", "#text", "m"}));
  EXPECT_EQ(view.removeNamedItem(KivString("r")), r);
  EXPECT_EQ(view.removeNamedItem(KivString("r")).getRealObj(), nullptr);
  KivDOMNode z = element("z");
  view.appendNamedItem(z);
  EXPECT_EQ(names(view), (Names{"n", "#text", "#text", "m", "z"}));
  EXPECT_EQ(p.getLastChild(), z);
}

// The kept position and length follow every change of the chain.
TEST_F(NodeListTest, CursorFollowsChanges) {
  KivDOMElement p = element("p");
  std::vector<KivDOMElement> kids;
  for (int i = 0; i < 10; ++i) {
    kids.push_back(element(("k" + std::to_string(i)).c_str()));
    p.appendChild(kids.back());
  }
  KivDOMNodeList view = p.getChildNodes();
  for (long i = 0; i < 10; ++i) ASSERT_EQ(view.item(i), kids[i]) << i;
  EXPECT_EQ(view.getLength(), 10);
  EXPECT_EQ(view.item(3), kids[3]);  // backwards from the cursor
  EXPECT_EQ(view.item(8), kids[8]);
  // The last read left the cursor at 8 on kids[8]. Removing kids[5] moves kids[9] to 8, so a
  // cursor kept over the change would answer kids[8].
  p.removeChild(kids[5]);
  EXPECT_EQ(view.getLength(), 9);
  EXPECT_EQ(view.item(8), kids[9]);
  EXPECT_EQ(view.item(9).getRealObj(), nullptr);
  EXPECT_EQ(view.item(7), kids[8]);
  KivDOMNode front = element("front");
  // Everything moves up by one: kids[8], just read at 7, is now at 8.
  p.insert(front, 0);
  EXPECT_EQ(view.item(8), kids[8]);
  EXPECT_EQ(view.item(0), front);
  // Taken away by another parent.
  KivDOMElement q = element("q");
  // Appending to q takes the child out of p. The chain had ten nodes, with front added and kids[5]
  // gone, and now has nine.
  q.appendChild(kids[9]);
  EXPECT_EQ(view.getLength(), 9);
  EXPECT_EQ(view.item(9).getRealObj(), nullptr);
  // The whole content replaced.
  KivObject value(KivString("v"));
  p.setChild(value);
  EXPECT_EQ(view.getLength(), 1);
  EXPECT_EQ(text(view.item(0).getNodeValue()), "v");
}

// What a live view writes is tested with the writer; an empty writer writes
// nothing, and the view leaves its parent as it was.
TEST_F(NodeListTest, SerializeAsXmlWithAnEmptyWriter) {
  KivDOMElement p = tbu();
  KivDOMWriter writer;
  long const before = p.getChildNodes().getLength();
  EXPECT_EQ(p.getChildNodes().serializeAsXML(writer), 1);
  EXPECT_EQ(p.getChildNodes().getLength(), before);
  EXPECT_EQ(p.getElementsByTagName(KivString("b")).serializeAsXML(writer), 1);
}

TEST_F(NodeListTest, FactoryListViewsTheDocumentPrototype) {
  // No parent is given, yet the list is a real object that answers as an empty one instead of
  // failing.
  KivDOMNodeList made(KivFactory::getObjectStatic(kivClassDomNodeList, 0L));
  ASSERT_NE(made.getRealObj(), nullptr);
  EXPECT_EQ(made.getLength(), 0);
  EXPECT_EQ(made.item(0).getRealObj(), nullptr);
}

TEST_F(NodeListTest, ResultListKeepsWhatTheSearchFound) {
  KivDOMElement r = element("R");
  KivDOMElement x1 = element("x"), y = element("y"), x2 = element("x"), x3 = element("x");
  r.appendChild(x1);
  r.appendChild(y);
  y.appendChild(x2);
  r.appendChild(x3);
  KivDOMNodeList found = r.getElementsByTagName(KivString("x"));
  // The order is that of the document: x2 lies inside y and so comes between x1 and x3.
  ASSERT_EQ(found.getLength(), 3);
  EXPECT_EQ(found.item(0), x1);
  EXPECT_EQ(found.item(1), x2);
  EXPECT_EQ(found.item(2), x3);
  // The second argument limits the depth. At 1 only children of r count, so x2 is left out.
  EXPECT_EQ(r.getElementsByTagName(KivString("x"), 1).getLength(), 2);
  // Removing x3 from the tree leaves the list's entry in place, unlike in a live view.
  r.removeChild(x3);
  EXPECT_EQ(found.getLength(), 3);
  EXPECT_EQ(found.item(2), x3);
  EXPECT_EQ(found.indexOf(x2), 1);
  // Look-ups search the collected nodes, not the tree.
  EXPECT_EQ(found.getNamedItem(KivString("x")), x1);
  EXPECT_EQ(found.getNamedItem(KivString("x"), x1), x2);
  EXPECT_EQ(found.getNamedItem(KivString("y")).getRealObj(), nullptr);
  // Changes go to the map only.
  KivDOMNode extra = element("x");
  // Replaces the first entry named x, which is x1, in the list only; x1 stays the first child of
  // r.
  EXPECT_EQ(found.setNamedItem(extra), x1);
  EXPECT_EQ(found.item(0), extra);
  EXPECT_EQ(r.getFirstChild(), x1);
  found.appendNamedItem(x1);
  // The list was extra, x2, x3, x1. A negative index inserts at the front here too, although
  // item(-1) answers null.
  EXPECT_EQ(found.insertNamedItem(y, -1), y);
  EXPECT_EQ(found.item(0), y);
  EXPECT_EQ(found.getLength(), 5);
  EXPECT_EQ(found.removeNamedItem(KivString("y")), y);
  EXPECT_EQ(found.getLength(), 4);
  EXPECT_EQ(r.getChildNodes().getLength(), 2);
}

// Entries past the in-place four live in blocks of 32: every position,
// rising, falling and after a change, answers the right child.
TEST_F(NodeListTest, ResultListItemsAcrossBlocks) {
  KivDOMElement r = element("R");
  std::vector<KivDOMElement> kids;
  // Seventy entries fill the in-place four and two blocks of 32, and leave two for a third block.
  for (int i = 0; i < 70; ++i) {
    kids.push_back(element("x"));
    r.appendChild(kids.back());
  }
  KivDOMNodeList found = r.getElementsByTagName(KivString("x"));
  ASSERT_EQ(found.getLength(), 70);
  for (long i = 0; i < 70; ++i) ASSERT_EQ(found.item(i), kids[i]) << i;
  // Falls from the end, then jumps from 0 to 33 and on to 65, so an answer tied to the position
  // read before would show up.
  for (long i : {69L, 64L, 63L, 32L, 31L, 4L, 3L, 0L, 33L, 65L})
    ASSERT_EQ(found.item(i), kids[i]) << i;
  EXPECT_EQ(found.item(70).getRealObj(), nullptr);
  EXPECT_EQ(found.item(-1).getRealObj(), nullptr);
  KivDOMNode first = element("x");
  // Each old entry moves by one, some of them from one block to the next, and the last one ends at
  // index 70.
  found.insertNamedItem(first, 0);
  EXPECT_EQ(found.item(0), first);
  for (long i = 1; i <= 70; ++i) ASSERT_EQ(found.item(i), kids[i - 1]) << i;
}

}  // namespace
