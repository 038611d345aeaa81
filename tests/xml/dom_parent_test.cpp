// Child chains, inline values, ownership of detached nodes and the guards
// that keep a node in one chain.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMParentNode.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivInteger.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/KivObjectInternals.h"
#include "native/_KivThread.h"
#include "support/DOMTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMParentNode.h"

namespace {

// Builds small trees through DOM handles, changes them, and compares the resulting chains,
// parents, reference counts and log lines. A parent's content is either one inline value or a
// chain of child nodes, and the typed appends that create inline values are reached through
// real(). The helper children() reads the outcome back, but walking turns an inline value into a
// text child, so a test that checks _contentKind does it before calling children(). Nodes outside
// a chain are expected to name the default document, or a document set by hand, as their parent.
// The last test hands a very deep tree to a second thread and waits there until it has been freed.
class ParentNodeTest : public DOMTest {
 protected:
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  static KivRDOMParentNode *real(KivDOMNode const &n) { return kivDOMReal<KivRDOMParentNode>(n); }
  // The node names, or the data of text children, in chain order.
  static std::vector<std::string> children(KivDOMNode const &parent) {
    std::vector<std::string> out;
    // Node type 12 marks a text child, whose data identifies it better than its name.
    // getFirstChild already converts an inline value, so this loop changes the parent's content
    // kind as a side effect.
    for (KivDOMNode c = parent.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
      out.push_back(text(c.getNodeType() == 12 ? c.getNodeValue() : c.getNodeName()));
    return out;
  }
};

typedef std::vector<std::string> Names;

TEST_F(ParentNodeTest, AnInlineValueCountsAsOneChildAndBecomesATextChildWhenWalked) {
  KivDOMElement e = element("e");
  // Zero is a real value here: 0L must count as content and not be taken for an empty node.
  real(e)->appendChild(0L, nullptr);
  // Has to be read before getFirstChild below, which switches the kind from long to chain.
  // hasChildNodes and getLength come first for the same reason: they report 1 while the value is
  // still inline.
  EXPECT_EQ(real(e)->_contentKind(), KivRDOMParentNode::kivContentLong);
  EXPECT_EQ(e.hasChildNodes(), 1);
  EXPECT_EQ(e.getLength(), 1);
  KivDOMNode first = e.getFirstChild();
  EXPECT_EQ(first.getNodeType(), 12);
  EXPECT_EQ(text(first.getNodeValue()), "0");
  EXPECT_EQ(real(e)->_contentKind(), KivRDOMParentNode::kivContentChain);
  EXPECT_EQ(e.getLength(), 1);
  // The text child made during the walk is properly linked: it names e as its parent, just as an
  // appended node would.
  EXPECT_EQ(first.getParentNode(), e);
}

TEST_F(ParentNodeTest, InlineValuesAreWrittenAsTheirText) {
  struct Case {
    char const *what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*append)(KivRDOMParentNode *);
    int8_t kind;
    char const *text;
  };
  // The type of each literal selects the overload, so the suffixes matter. The int 7 goes to the
  // bool append and is written as "1", while -42L stays a long. 5000000000 does not fit in 32
  // bits. A float is written with 7 decimals and a double with 17, which is why 0.1 shows the
  // digits of its nearest double.
  Case const cases[] = {
      {"long", [](KivRDOMParentNode *p) { p->appendChild(-42L, nullptr); },
       KivRDOMParentNode::kivContentLong, "-42"},
      {"long long", [](KivRDOMParentNode *p) { p->appendChild(5000000000LL, nullptr); },
       KivRDOMParentNode::kivContentLongLong, "5000000000"},
      {"bool", [](KivRDOMParentNode *p) { p->appendChild(7, nullptr); },
       KivRDOMParentNode::kivContentBool, "1"},
      {"float", [](KivRDOMParentNode *p) { p->appendChild(2.5f, nullptr); },
       KivRDOMParentNode::kivContentFloat, "2.5000000e+00"},
      {"double", [](KivRDOMParentNode *p) { p->appendChild(0.1, nullptr); },
       KivRDOMParentNode::kivContentDouble, "1.00000000000000006e-01"},
      {"string", [](KivRDOMParentNode *p) { p->appendChild(KivString("abc"), nullptr); },
       KivRDOMParentNode::kivContentString, "abc"},
      {"object",
       [](KivRDOMParentNode *p) {
         // An object is held as it is and written as its own text, here "17".
         KivInteger i = KivInteger::valueOf(KivString("17"));
         p->appendChild(i, nullptr);
       },
       KivRDOMParentNode::kivContentObject, "17"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new element, since a second append would turn the first inline value into
    // a chain.
    KivDOMElement e = element("e");
    c.append(real(e));
    // Checked before children(), after which the kind would be chain in every case.
    EXPECT_EQ(real(e)->_contentKind(), c.kind);
    EXPECT_EQ(e.getLength(), 1);
    EXPECT_EQ(children(e), Names{c.text});
  }
}

TEST_F(ParentNodeTest, ASecondTypedAppendLeavesTwoTextChildren) {
  KivDOMElement e = element("e");
  real(e)->appendChild(0L, nullptr);
  // The inline slot holds one value only. The earlier 0 becomes a text child and 5 is appended as
  // a second one; the two are not merged into "05".
  real(e)->appendChild(5L, nullptr);
  EXPECT_EQ(children(e), (Names{"0", "5"}));
  // An element after an inline string: the string's text child comes first.
  KivDOMElement f = element("f");
  real(f)->appendChild(KivString("s"), nullptr);
  f.appendChild(element("x"));
  EXPECT_EQ(children(f), (Names{"s", "x"}));
}

TEST_F(ParentNodeTest, EmptyValuesAppendNothing) {
  KivDOMElement e = element("e");
  // Null string, null object and null node are each ignored, through the typed appends, the node
  // append and insert alike. Any one of them leaving a child behind would make hasChildNodes
  // return 1 at the end.
  real(e)->appendChild(KivString(), nullptr);
  KivObject none;
  real(e)->appendChild(none, nullptr);
  EXPECT_EQ(e.appendChild(KivDOMNode()).getRealObj(), nullptr);
  KivDOMNode emptyNode;
  e.insert(emptyNode, 0);
  EXPECT_EQ(e.hasChildNodes(), 0);
}

TEST_F(ParentNodeTest, ANodeAppendedByValueIsAnOrdinaryChild) {
  KivDOMElement e = element("e");
  KivDOMElement child = element("c");
  // This goes through the typed append, yet an object that is itself a node is linked into the
  // chain and not held as an inline object value.
  real(e)->appendChild(child, nullptr);
  EXPECT_EQ(real(e)->_contentKind(), KivRDOMParentNode::kivContentChain);
  EXPECT_EQ(e.getFirstChild(), child);
  // An object into a node that has children becomes a text child at once.
  KivInteger i = KivInteger::valueOf(KivString("3"));
  real(e)->appendChild(i, nullptr);
  EXPECT_EQ(children(e), (Names{"c", "3"}));
}

TEST_F(ParentNodeTest, ItemAndInsertCountPositionsFromZero) {
  KivDOMElement p = element("p");
  for (char const *n : {"a", "b", "c"}) p.appendChild(element(n));
  // A negative position is read as the first child, whereas a position equal to the length (3
  // here) gives an empty handle.
  EXPECT_EQ(text(p.item(-3).getNodeName()), "a");
  EXPECT_EQ(text(p.item(2).getNodeName()), "c");
  EXPECT_EQ(p.item(3).getRealObj(), nullptr);
  KivDOMElement n = element("n");
  // The node lands at the position given and pushes the old occupant back: with a, b, c, inserting
  // at 1 puts n before b.
  p.insert(n, 1);
  EXPECT_EQ(children(p), (Names{"a", "n", "b", "c"}));
  // b is now at position 2, so its previous sibling shows that the backward links were updated
  // along with the forward ones.
  EXPECT_EQ(text(p.item(2).getPreviousSibling().getNodeName()), "n");
  KivDOMElement first = element("first"), last = element("last");
  p.insert(first, 0);
  // A position beyond the end appends.
  p.insert(last, 99);
  EXPECT_EQ(children(p), (Names{"first", "a", "n", "b", "c", "last"}));
  EXPECT_EQ(p.getLastChild(), last);
  EXPECT_EQ(p.getFirstChild().getPreviousSibling().getRealObj(), nullptr);
  // Moving a child inside its own chain keeps one entry.
  p.insert(last, 0);
  EXPECT_EQ(children(p), (Names{"last", "first", "a", "n", "b", "c"}));
  // c became the last child when "last" moved to the front, so its forward link must have been
  // cleared.
  EXPECT_EQ(p.getLastChild().getNextSibling().getRealObj(), nullptr);
}

TEST_F(ParentNodeTest, FirstChildAndNextSiblingByType) {
  KivDOMElement p = element("p");
  // Text nodes stand before and between the elements so that a search by type has something to
  // skip. Type 7 is the element type.
  p.appendChild(doc.createTextNode(KivString("t")));
  p.appendChild(element("a"));
  p.appendChild(doc.createTextNode(KivString("u")));
  p.appendChild(element("b"));
  KivDOMNode a = p.getFirstChild(7);
  EXPECT_EQ(text(a.getNodeName()), "a");
  EXPECT_EQ(text(a.getNextSibling(7).getNodeName()), "b");
  EXPECT_EQ(a.getNextSibling(7).getNextSibling(7).getRealObj(), nullptr);
}

TEST_F(ParentNodeTest, AChildOfAnotherParentMovesWithOneLogLine) {
  // The capture stays open for the whole test, so the counts below add up: 1 after the append, 3
  // once insert and replace have each moved c again.
  LogCapture log;
  KivDOMElement p1 = element("p1"), p2 = element("p2");
  KivDOMElement c = element("c");
  p1.appendChild(element("before"));
  p1.appendChild(c);
  p1.appendChild(element("after"));
  EXPECT_FALSE(log.contains("two parents"));  // detached nodes are taken silently
  EXPECT_EQ(p2.appendChild(c), c);
  EXPECT_EQ(log.count("Attempt to make a child have two parents"), 1);
  // Taking c out of the middle must join "before" and "after" to each other; a stale link would
  // show up in this walk.
  EXPECT_EQ(children(p1), (Names{"before", "after"}));
  EXPECT_EQ(children(p2), Names{"c"});
  EXPECT_EQ(c.getParentNode(), p2);
  EXPECT_EQ(c.getPreviousSibling().getRealObj(), nullptr);
  // The same through insert and replace.
  p1.insert(c, 0);
  EXPECT_EQ(children(p1), (Names{"c", "before", "after"}));
  EXPECT_EQ(p2.getLength(), 0);
  KivDOMElement r = element("r");
  p2.appendChild(r);
  // The new node is the first argument and the old one the second, and the old one is returned.
  // Here c leaves p1 to take the place of r.
  EXPECT_EQ(p2.replaceChild(c, r), r);
  EXPECT_EQ(children(p1), (Names{"before", "after"}));
  EXPECT_EQ(children(p2), Names{"c"});
  EXPECT_EQ(log.count("Attempt to make a child have two parents"), 3);
}

TEST_F(ParentNodeTest, ANodeNeverBecomesItsOwnDescendant) {
  LogCapture log;
  // The tree is g > p > c. Linking g or p below c, or p below itself, would close a ring that no
  // walk up or down could leave.
  KivDOMElement g = element("g"), p = element("p"), c = element("c");
  g.appendChild(p);
  p.appendChild(c);
  EXPECT_EQ(p.appendChild(p).getRealObj(), nullptr);
  EXPECT_EQ(c.appendChild(g).getRealObj(), nullptr);
  c.insert(g, 0);
  KivDOMElement x = element("x");
  c.appendChild(x);
  // x really is a child of c, so the only ground for refusal is that p is an ancestor of c.
  EXPECT_EQ(c.replaceChild(p, x).getRealObj(), nullptr);
  KivDOMElement stranger = element("stranger");
  // Capturing is switched on just before the refused replace, so an empty change list shows that
  // the refusal recorded nothing.
  c.captureChangesON();
  EXPECT_EQ(c.replaceChild(g, stranger).getRealObj(), nullptr);
  EXPECT_EQ(c.getChanges().getLength(), 0);
  EXPECT_EQ(children(g), Names{"p"});
  EXPECT_EQ(children(p), Names{"c"});
  EXPECT_EQ(children(c), Names{"x"});
  // g was never put in a chain. Its parent is still a node of type 5 and not c, so the refused
  // calls left the upward link alone.
  EXPECT_EQ(g.getParentNode().getNodeType(), 5);
  // Five calls were refused: two appends, one insert and two replaces.
  EXPECT_GE(log.count("of itself or of its descendant"), 5);
}

TEST_F(ParentNodeTest, ReplaceActsOnlyOnAChildOfThisNode) {
  KivDOMElement p = element("p"), q = element("q");
  KivDOMElement a = element("a"), b = element("b"), x = element("x");
  p.appendChild(a);
  p.appendChild(b);
  q.appendChild(x);
  KivDOMElement n = element("n");
  // x is a child of q, not of p. The call hands x back and neither chain changes, so the returned
  // node alone does not tell whether a replacement took place.
  EXPECT_EQ(p.replaceChild(n, x), x);
  EXPECT_EQ(children(p), (Names{"a", "b"}));
  EXPECT_EQ(children(q), Names{"x"});
  // Replacing a node with itself must not unlink it.
  EXPECT_EQ(p.replaceChild(a, a), a);
  EXPECT_EQ(children(p), (Names{"a", "b"}));
  // The new node may stand beside the old one.
  EXPECT_EQ(p.replaceChild(b, a), a);
  EXPECT_EQ(children(p), Names{"b"});
  EXPECT_EQ(p.replaceChild(n, b), b);
  EXPECT_EQ(children(p), Names{"n"});
  EXPECT_EQ(b.getParentNode(), KivFactory::getDefaultDoc());
  EXPECT_EQ(b.getNextSibling().getRealObj(), nullptr);
}

TEST_F(ParentNodeTest, ARemovedChildIsDetachedOntoTheDefaultDocument) {
  KivDOMElement p = element("p");
  KivDOMElement a = element("a"), c = element("c"), z = element("z");
  p.appendChild(a);
  p.appendChild(c);
  p.appendChild(z);
  KivRObject *cr = c.getRealKivObj();
  // One reference belongs to the handle c and one to the chain of p. Removal gives up the chain's
  // reference, hence 1 below.
  EXPECT_EQ(KivObjectInternals::count(cr), 2);
  EXPECT_EQ(p.removeChild(c), c);
  EXPECT_EQ(KivObjectInternals::count(cr), 1);
  EXPECT_EQ(c.getParentNode(), KivFactory::getDefaultDoc());
  EXPECT_EQ(c.getNextSibling().getRealObj(), nullptr);
  EXPECT_EQ(c.getPreviousSibling().getRealObj(), nullptr);
  EXPECT_EQ(children(p), (Names{"a", "z"}));
  // The default document is named as parent only; it does not take the removed node into its own
  // chain.
  EXPECT_EQ(KivFactory::getDefaultDoc().getLength(), 0);
  // Not a child: nothing changes and the node given comes back.
  EXPECT_EQ(p.removeChild(c), c);
  EXPECT_EQ(p.getLength(), 2);
  // The result alone keeps a removed node alive.
  p.appendChild(element("w"));
  KivDOMNode result;
  {
    // w is confined to this block so that its reference is gone before the count is checked;
    // result then holds the only one.
    KivDOMNode w = p.getLastChild();
    result = p.removeChild(w);
  }
  EXPECT_EQ(text(result.getNodeName()), "w");
  EXPECT_EQ(KivObjectInternals::count(result.getRealKivObj()), 1);
}

TEST_F(ParentNodeTest, ChildrenHeldElsewhereOutliveTheirParent) {
  KivDOMElement kept = element("kept");
  {
    // p is the only handle on this element, so leaving the block frees it. Its unheld children go
    // with it, while "kept" must lose its parent and both sibling links.
    KivDOMElement p = element("p");
    p.appendChild(element("a"));
    p.appendChild(kept);
    p.appendChild(element("b"));
  }
  EXPECT_EQ(kept.getParentNode(), KivFactory::getDefaultDoc());
  EXPECT_EQ(kept.getNextSibling().getRealObj(), nullptr);
  EXPECT_EQ(kept.getPreviousSibling().getRealObj(), nullptr);
  EXPECT_EQ(KivFactory::getDefaultDoc().getParentNode().getRealObj(), nullptr);
}

TEST_F(ParentNodeTest, NamedItemsAreChildElementsByTag) {
  KivDOMElement p = element("p");
  KivDOMElement a1 = element("a"), b = element("b"), a2 = element("a");
  p.appendChild(a1);
  p.appendChild(doc.createTextNode(KivString("t")));
  p.appendChild(b);
  p.appendChild(a2);
  long const tag = KivProcess::nameToTag(KivString("a"));
  KivDOMNode none;
  // The second argument is the child to continue after, and an empty handle starts at the front.
  // From a1 the search passes the text and b to reach a2, and after a2 it ends with null.
  EXPECT_EQ(real(p)->getNamedItem(tag, none), a1.getRealKivObj());
  EXPECT_EQ(real(p)->getNamedItem(tag, a1), a2.getRealKivObj());
  EXPECT_EQ(real(p)->getNamedItem(tag, a2), nullptr);
  KivDOMElement stranger = element("a");
  // The tag matches, but a starting node that is not a child of p gives null and does not restart
  // the search.
  EXPECT_EQ(real(p)->getNamedItem(tag, stranger), nullptr);
  KivDOMElement v = element("v");
  real(v)->appendChild(3L, nullptr);
  EXPECT_EQ(real(v)->getNamedItem(tag, none), nullptr);
  // Looking for a named child must not turn the inline value into a chain.
  EXPECT_EQ(real(v)->_contentKind(), KivRDOMParentNode::kivContentLong);
}

TEST_F(ParentNodeTest, SetChildReplacesTheContentAndSetParentOnlyNamesAnOwner) {
  KivDOMElement p = element("p");
  KivDOMElement a = element("a");
  p.appendChild(a);
  KivInteger i = KivInteger::valueOf(KivString("9"));
  // The former child a is detached and the integer becomes the whole content, held inline.
  p.setChild(i);
  EXPECT_EQ(real(p)->_contentKind(), KivRDOMParentNode::kivContentObject);
  EXPECT_EQ(a.getParentNode(), KivFactory::getDefaultDoc());
  EXPECT_EQ(children(p), Names{"9"});

  KivDOMDocument other = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
  KivDOMElement loose = element("loose");
  // Outside a chain, setParent with a document changes both the parent and the owner document.
  loose.setParent(other);
  EXPECT_EQ(loose.getParentNode(), other);
  EXPECT_EQ(loose.getOwnerDocument(), other);
  p.appendChild(loose);
  KivDOMElement notADocument = element("x");
  // Ignored: loose is in the chain of p, and the argument is not a document either.
  loose.setParent(notADocument);
  loose.setParent(other);  // in a chain: stays
  EXPECT_EQ(loose.getParentNode(), p);
  // Two documents never own each other.
  other.setParent(doc);
  // other already has doc as its parent. Accepting the reverse would make the walk up from either
  // document endless.
  doc.setParent(other);
  EXPECT_EQ(other.getParentNode(), doc);
  EXPECT_NE(doc.getParentNode(), other);
}

// Shared between the test and the freeing thread. root is a heap-allocated handle so that the
// thread can drop it with delete, and done is atomic because one thread writes it and the other
// reads it.
struct DeepChain {
  KivDOMElement *root;
  std::atomic<int> done{0};
};

void dropChain(KivThreadHandle, uintptr_t a1, uintptr_t, uintptr_t) {
  DeepChain *chain = reinterpret_cast<DeepChain *>(a1);
  delete chain->root;
  // Set only after the delete has returned, so 1 means the whole chain was released.
  chain->done.store(1);
}

TEST_F(ParentNodeTest, ADeepChainFreesWithoutRecursion) {
  DeepChain chain;
  chain.root = new KivDOMElement(element("level"));
  KivDOMNode deepest = *chain.root;
  // Looked up once, so the loop creates its million elements by tag without a name look-up each
  // time.
  long const tag = KivProcess::nameToTag(KivString("level"));
  // appendChild returns the child just added, so each pass goes one level deeper. Freeing this
  // with one nested call per level would exhaust a small stack.
  for (int i = 0; i < 1000000; ++i) deepest = deepest.appendChild(doc.createElement(tag));
  EXPECT_EQ(deepest.getOwnerDocument(), doc);
  // This handle would keep the deepest node alive beyond the thread's delete, so it is emptied
  // first.
  deepest = KivDOMNode();
  // Dropped on a library thread (its stack is a few hundred KiB).
  KivThreadHandle thread = 0;
  ASSERT_EQ(_KivThreadCreate(&thread, KIV_THREAD_FLAG_AUTO_DESTROY, "drop", &dropChain, nullptr, 0,
                             reinterpret_cast<uintptr_t>(&chain), 0, 0),
            0);
  // chain lives on this test's stack and the thread works through its address, so the wait must
  // come before the test returns.
  ASSERT_EQ(kivThreadWaitIdle(120000), 1);
  EXPECT_EQ(chain.done.load(), 1);
}

}  // namespace
