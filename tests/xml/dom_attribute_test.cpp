// Attributes, named node maps and attribute lists.
#include <KivDOMAttribute.h>
#include <KivDOMAttributeList.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMProcessingInstruction.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivVisitor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMAttribute.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNamedNodeMap.h"

namespace {

// Notes each attribute and text it visits (by its value) and answers the
// next scripted value (1 when the script is used up).
class ScriptedVisitor : public KivVisitor {
 public:
  // Answers are used up front to back, one for each text or attribute visited. The document and
  // element callbacks return 1 without touching the script or adding to seen.
  explicit ScriptedVisitor(std::vector<int> answers) : answers_(std::move(answers)) {}
  int visitDocumentBegin(KivDOMDocument &) override { return 1; }
  int visitDocumentEnd(KivDOMDocument &) override { return 1; }
  int visitElementBegin(KivDOMElement &) override { return 1; }
  int visitElementEnd(KivDOMElement &) override { return 1; }
  int visitText(KivDOMText &node) override { return next(node.getNodeValue()); }
  int visitAttribute(KivDOMAttribute &attribute) override { return next(attribute.getNodeValue()); }
  std::vector<std::string> seen;

 private:
  // The value is noted before the answer is picked, so a visit that answers 0 still shows up in
  // seen. With the script {1, 0, 1} over the values 1, 2, 3, seen ends as 1, 2.
  int next(KivString const &value) {
    seen.push_back(text(value));
    // Must come before front(), which is undefined on an empty vector.
    if (answers_.empty()) return 1;
    int a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
  }
  std::vector<int> answers_;
};

class Attributes : public DOMTest {
 protected:
  // The result belongs to the fixture's document, which stays its parent until an attribute list
  // takes it in. Two calls with the same name give two distinct nodes, which the duplicate-name
  // tests rely on.
  KivDOMAttribute attribute(char const *name, char const *value) {
    KivDOMAttribute a = doc.createAttribute(KivString(name));
    a.setValue(KivString(value));
    return a;
  }
  // The map comes from the factory by class id, so the handle could in principle be empty.
  // MapSetNamedItemReplacesInPlace asserts that it holds an object; the other map tests take that
  // for granted.
  KivDOMNamedNodeMap newMap() {
    return KivDOMNamedNodeMap(KivFactory::getObjectStatic(kivClassDomNamedNodeMap, 0, 0L));
  }
  KivDOMAttributeList newList() {
    return KivDOMAttributeList(KivFactory::getObjectStatic(kivClassDomAttributeList, 0, 0L));
  }
  // The node values of the map's entries, in order.
  static std::vector<std::string> values(KivDOMNamedNodeMap const &map) {
    // Takes an attribute list as well as a plain map. Comparing the whole vector checks count,
    // order and content of the entries at once.
    std::vector<std::string> out;
    for (long i = 0; i < map.getLength(); ++i) out.push_back(text(map.item(i).getNodeValue()));
    return out;
  }
};

using Strings = std::vector<std::string>;

}  // namespace

// Only the first colon splits, so "x:y:a" gives the prefix "x" and the local name "y:a". Without a
// colon both parts are null; with one, a missing side is empty instead, as the prefix of ":a" is.
TEST_F(Attributes, NamesSplitAtTheFirstColon) {
  struct Case {
    char const *name, *prefix, *local;  // null: the null string
  } const cases[] = {{"a", nullptr, nullptr},
                     {"x:a", "x", "a"},
                     {"x:y:a", "x", "y:a"},
                     {":a", "", "a"},
                     {"x:", "x", ""}};
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    KivDOMAttribute a = doc.createAttribute(KivString(c.name));
    EXPECT_EQ(text(a.getName()), c.name);
    EXPECT_EQ(text(a.getNodeName()), c.name);
    KivString prefix = a.getPrefix(), local = a.getLocalName();
    // Null or not is compared apart from the text, because "a" (null prefix) and ":a" (empty
    // prefix) must stay distinguishable.
    EXPECT_EQ(isNullString(prefix), c.prefix == nullptr);
    EXPECT_EQ(isNullString(local), c.local == nullptr);
    // A null expectation was settled above, and comparing a string with a null char pointer would
    // be undefined.
    if (c.prefix != nullptr) {
      EXPECT_EQ(text(prefix), c.prefix);
    }
    if (c.local != nullptr) {
      EXPECT_EQ(text(local), c.local);
    }
    // A prefix alone gives no namespace: "x:a" still has a null URI.
    EXPECT_TRUE(isNullString(a.getNamespaceURI()));
  }
  // Built by the factory instead of the document, so no name was ever given. All three name
  // getters then answer null, not empty.
  KivDOMAttribute unnamed(KivFactory::getObjectStatic(kivClassDomAttribute, 0, 0L));
  ASSERT_NE(unnamed.getRealObj(), nullptr);
  EXPECT_TRUE(isNullString(unnamed.getName()));
  EXPECT_TRUE(isNullString(unnamed.getPrefix()));
  EXPECT_TRUE(isNullString(unnamed.getLocalName()));
}

// One attribute is reused throughout, so the order counts: the null value and the 0 from
// getSpecified can be seen only before the first setValue.
TEST_F(Attributes, ValueSpecifiedAndInteger) {
  KivDOMAttribute a = doc.createAttribute(KivString("n"));
  EXPECT_EQ(a.getNodeType(), 1);
  EXPECT_TRUE(isNullString(a.getValue()));
  EXPECT_EQ(a.getSpecified(), 0);
  EXPECT_EQ(a.getInteger(), 0);
  a.setValue(KivString(""));  // an empty value specifies too
  EXPECT_EQ(a.getSpecified(), 1);
  EXPECT_FALSE(isNullString(a.getNodeValue()));

  // Leading blanks are skipped, parsing ends at the first non-digit and no digits give 0. The last
  // case is 2^32 + 1, of which only the low 32 bits count, hence 1.
  struct Case {
    char const *value;
    long integer;
  } const cases[] = {{"42", 42}, {" -7", -7}, {"abc", 0}, {"12ab", 12}, {"4294967297", 1}};
  for (Case const &c : cases) {
    // Written through setNodeValue and read through getValue, to show that both names reach the
    // same value.
    a.setNodeValue(KivString(c.value));
    EXPECT_EQ(text(a.getValue()), c.value);
    EXPECT_EQ(a.getInteger(), c.integer) << c.value;
  }
  KivString shared("v");
  a.setValue(shared);
  EXPECT_TRUE(a.getValue() == shared);  // the string is shared, not copied
}

// isOfType answers 1 for the class itself and for its bases, while getNodeID gives the exact
// class.
TEST_F(Attributes, TypesAndFreshInstances) {
  KivDOMAttribute a = attribute("n", "v");
  EXPECT_EQ(a.isOfType(kivClassDomAttribute), 1);
  EXPECT_EQ(a.isOfType(kivClassDomChildNode), 1);
  EXPECT_EQ(a.isOfType(kivClassDomNode), 1);
  EXPECT_EQ(a.isOfType(kivClassDomElement), 0);
  EXPECT_EQ(a.getNodeID(), kivClassDomAttribute);
  // createAnother yields a bare object of the same class: name, value and specified flag of the
  // source are not carried over.
  KivDOMAttribute fresh(a.createAnother());
  ASSERT_NE(fresh.getRealObj(), nullptr);
  EXPECT_FALSE(fresh == a);
  EXPECT_TRUE(isNullString(fresh.getName()));
  EXPECT_TRUE(isNullString(fresh.getValue()));
  EXPECT_EQ(fresh.getSpecified(), 0);
}

TEST_F(Attributes, CloneKeepsNameValueAndNamespace) {
  KivDOMAttribute a = doc.createAttribute(KivString("n"));
  a.setValue(KivString("v"));
  KivDOMAttribute clone(a.cloneNode(1));
  ASSERT_NE(clone.getRealObj(), nullptr);
  // Handles compare by the node they refer to, so a clone with the same name and value is still
  // unequal.
  EXPECT_FALSE(clone == a);
  EXPECT_EQ(text(clone.getName()), "n");
  EXPECT_EQ(text(clone.getValue()), "v");
  // The clone hangs on the same document as its source.
  EXPECT_TRUE(clone.getParentNode() == doc);

  // Made with a namespace and never given a value.
  KivDOMAttribute ns(static_cast<KivBridgeToObject *>(
      new KivRDOMAttribute(KivString("urn:x"), KivString("p:a"), KivDOMOwner{nullptr})));
  // Precondition for the check on the clone below: the source has no value yet, whereas its clone
  // reports itself as specified.
  EXPECT_EQ(ns.getSpecified(), 0);
  KivDOMAttribute nsClone(ns.cloneNode(0));
  ASSERT_NE(nsClone.getRealObj(), nullptr);
  EXPECT_EQ(text(nsClone.getNamespaceURI()), "urn:x");
  EXPECT_EQ(text(nsClone.getName()), "p:a");
  EXPECT_EQ(nsClone.getSpecified(), 1);
  // The source was built with a null owner, so the clone gets the default document as its parent,
  // not the fixture's.
  EXPECT_TRUE(nsClone.getParentNode() == KivFactory::getDefaultDoc());
}

TEST_F(Attributes, Traverse) {
  KivDOMAttribute a = attribute("n", "v");
  // 5 is neither of the usual answers 0 and 1, so getting it back shows that traverse hands on the
  // visitor's result unchanged.
  ScriptedVisitor visitor({5});
  EXPECT_EQ(a.traverse(visitor), 5);
  EXPECT_EQ(visitor.seen, Strings{"v"});
}

TEST_F(Attributes, MapSetNamedItemReplacesInPlace) {
  KivDOMNamedNodeMap map = newMap();
  ASSERT_NE(map.getRealObj(), nullptr);
  // a1 and a3 share the name "a", so setting a3 has to push out a1. setNamedItem returns the node
  // it displaced, or an empty handle when it appended.
  KivDOMAttribute a1 = attribute("a", "1"), b = attribute("b", "2"), a3 = attribute("a", "3");
  EXPECT_EQ(map.setNamedItem(a1).getRealObj(), nullptr);  // appended
  EXPECT_EQ(map.setNamedItem(b).getRealObj(), nullptr);
  KivDOMNode old = map.setNamedItem(a3);
  EXPECT_TRUE(old == a1);
  EXPECT_EQ(map.getLength(), 2);
  EXPECT_TRUE(map.item(0) == a3);  // at the old node's index
  EXPECT_EQ(values(map), (Strings{"3", "2"}));

  // An empty handle is ignored here: nothing is returned and the length stays 2.
  KivDOMNode none;
  EXPECT_EQ(map.setNamedItem(none).getRealObj(), nullptr);
  EXPECT_EQ(map.getLength(), 2);
  EXPECT_TRUE(map.getNamedItem(KivString("b")) == b);
  EXPECT_EQ(map.getNamedItem(KivString("B")).getRealObj(), nullptr);  // case counts
  EXPECT_EQ(map.getNamedItem(KivString()).getRealObj(), nullptr);
  // With two entries the valid indexes are 0 and 1; one step beyond either end gives an empty
  // handle.
  EXPECT_EQ(map.item(-1).getRealObj(), nullptr);
  EXPECT_EQ(map.item(2).getRealObj(), nullptr);
}

TEST_F(Attributes, MapSearchesBehindANode) {
  KivDOMNamedNodeMap map = newMap();
  KivDOMAttribute x1 = attribute("x", "1"), y = attribute("y", "2"), x2 = attribute("x", "3");
  // appendNamedItem does not look for an entry of the same name, unlike setNamedItem, so both "x"
  // attributes stay in the map.
  map.appendNamedItem(x1);
  map.appendNamedItem(y);
  map.appendNamedItem(x2);  // names may repeat
  EXPECT_TRUE(map.getNamedItem(KivString("x")) == x1);
  EXPECT_TRUE(map.getNamedItem(KivString("x"), x1) == x2);
  // The node to start behind need not carry the name searched for; it only marks a position.
  EXPECT_TRUE(map.getNamedItem(KivString("x"), y) == x2);
  EXPECT_EQ(map.getNamedItem(KivString("x"), x2).getRealObj(), nullptr);  // behind the last
  // A start node that is not in the map finds nothing, even though two entries named "x" are
  // there.
  KivDOMAttribute stranger = attribute("x", "9");
  EXPECT_EQ(map.getNamedItem(KivString("x"), stranger).getRealObj(), nullptr);
  // Entries without a name never match.
  KivDOMNode empty;
  // Appending an empty handle does add an entry, while setNamedItem ignores one. That is why the
  // length below is 5: three named attributes, this entry and the unnamed attribute.
  map.appendNamedItem(empty);
  KivDOMAttribute unnamed(KivFactory::getObjectStatic(kivClassDomAttribute, 0, 0L));
  map.appendNamedItem(unnamed);
  EXPECT_EQ(map.getNamedItem(KivString("")).getRealObj(), nullptr);
  EXPECT_EQ(map.getLength(), 5);
}

TEST_F(Attributes, MapIndexOfComparesIdentity) {
  KivDOMNamedNodeMap map = newMap();
  KivDOMText t1 = doc.createTextNode(KivString("t")), t2 = doc.createTextNode(KivString("t"));
  map.appendNamedItem(t1);
  map.appendNamedItem(t2);
  map.appendNamedItem(t1);
  // If the two texts were not equal by content, the index 1 found for t2 would prove nothing about
  // identity.
  ASSERT_EQ(t1.equals(t2), 1);
  EXPECT_EQ(map.indexOf(t1), 0);  // first of its two places
  EXPECT_EQ(map.indexOf(t2), 1);  // an equal text is another node
  KivDOMText t3 = doc.createTextNode(KivString("t"));
  EXPECT_EQ(map.indexOf(t3), -1);
  KivDOMNode none;
  EXPECT_EQ(map.indexOf(none), -1);
  KivDOMNode viaNodeHandle(t2);  // another handle on the same node
  EXPECT_EQ(map.indexOf(viaNodeHandle), 1);
}

TEST_F(Attributes, MapInsertReplaceRemove) {
  KivDOMNamedNodeMap map = newMap();
  KivDOMAttribute a = attribute("a", "a"), b = attribute("b", "b"), c = attribute("c", "c"),
                  d = attribute("d", "d"), e = attribute("e", "e");
  // The order grows as a; b a; b a c; b a c d; and, with e put before index 1, b e a c d. Indexes
  // out of range are clamped to the nearest end.
  EXPECT_TRUE(map.insertNamedItem(a, 0) == a);   // into the empty map
  EXPECT_TRUE(map.insertNamedItem(b, -5) == b);  // below 0: first
  map.insertNamedItem(c, 2);                     // at the end: appended
  map.insertNamedItem(d, 99);                    // past the end: appended
  map.insertNamedItem(e, 1);
  EXPECT_EQ(values(map), (Strings{"b", "e", "a", "c", "d"}));

  KivDOMAttribute z = attribute("z", "z");
  // Replacing does not clamp: with five entries, -1 and 5 are both ignored. The position alone
  // decides, so z takes the place of d despite the different name.
  map.replaceNamedItem(-1, z);
  map.replaceNamedItem(5, z);
  EXPECT_EQ(values(map), (Strings{"b", "e", "a", "c", "d"}));
  map.replaceNamedItem(4, z);
  EXPECT_EQ(values(map), (Strings{"b", "e", "a", "c", "z"}));

  EXPECT_EQ(map.removeNamedItem(KivString("absent")).getRealObj(), nullptr);
  EXPECT_EQ(map.getLength(), 5);
  // Removal is tried in the middle, at the end and at the front. Each time the removed node is
  // returned and the others keep their order.
  EXPECT_TRUE(map.removeNamedItem(KivString("e")) == e);
  EXPECT_EQ(values(map), (Strings{"b", "a", "c", "z"}));
  EXPECT_TRUE(map.removeNamedItem(KivString("z")) == z);
  EXPECT_TRUE(map.removeNamedItem(KivString("b")) == b);
  EXPECT_EQ(values(map), (Strings{"a", "c"}));
}

TEST_F(Attributes, MapTraverse) {
  KivDOMNamedNodeMap map = newMap();
  ScriptedVisitor empty({});
  // With nothing to visit the walk counts as completed and answers 1.
  EXPECT_EQ(map.traverse(empty), 1);
  EXPECT_TRUE(empty.seen.empty());

  KivDOMAttribute a = attribute("a", "1"), c = attribute("c", "3");
  KivDOMText t = doc.createTextNode(KivString("2"));
  map.appendNamedItem(a);
  map.appendNamedItem(t);
  map.appendNamedItem(c);
  ScriptedVisitor goesOn({2, 3, 4});  // any answer but 0 goes on
  // The result is the last visitor's answer, not a sum or the first one.
  EXPECT_EQ(map.traverse(goesOn), 4);
  EXPECT_EQ(goesOn.seen, (Strings{"1", "2", "3"}));
  // The 0 for "2" ends the walk, so "3" is not visited and the third answer stays unused.
  ScriptedVisitor stops({1, 0, 1});
  EXPECT_EQ(map.traverse(stops), 0);
  EXPECT_EQ(stops.seen, (Strings{"1", "2"}));

  // A comment has no visitor operation: it ends the walk.
  KivDOMNamedNodeMap mixed = newMap();
  KivDOMComment comment = doc.createComment(KivString("c"));
  mixed.appendNamedItem(comment);
  mixed.appendNamedItem(a);
  // An empty script would answer 1 to every visit, so the 0 below can only come from the comment.
  // The attribute behind it is not reached.
  ScriptedVisitor none({});
  EXPECT_EQ(mixed.traverse(none), 0);
  EXPECT_TRUE(none.seen.empty());
}

TEST_F(Attributes, MapFindsElementsByTag) {
  KivDOMNamedNodeMap map = newMap();
  long tag = KivProcess::nameToTag(KivString("item"));
  KivDOMProcessingInstruction pi =
      doc.createProcessingInstruction(KivString("item"), KivString("data"));
  KivDOMElement first = doc.createElement(tag), second = doc.createElement(tag);
  map.appendNamedItem(pi);  // named "item" too, but no element
  map.appendNamedItem(first);
  map.appendNamedItem(second);
  // The look-up by tag is called on the implementation object, not on the handle, and returns a
  // plain pointer, so the expected nodes are unwrapped the same way.
  KivRDOMNamedNodeMap *real = kivDOMReal<KivRDOMNamedNodeMap>(map);
  ASSERT_NE(real, nullptr);
  KivDOMNode none;
  // An empty start node searches from the beginning. The processing instruction at index 0 is
  // passed over although its name matches.
  EXPECT_EQ(real->getNamedItem(tag, none), kivDOMReal<KivRDOMElement>(first));
  KivDOMNode after(first);
  EXPECT_EQ(real->getNamedItem(tag, after), kivDOMReal<KivRDOMElement>(second));
  KivDOMNode last(second);
  EXPECT_EQ(real->getNamedItem(tag, last), nullptr);
  EXPECT_EQ(real->getNamedItem(KivProcess::nameToTag(KivString("other")), none), nullptr);
}

TEST_F(Attributes, ListHoldsAttributesOnly) {
  KivDOMAttributeList list = newList();
  ASSERT_NE(list.getRealObj(), nullptr);
  KivDOMText textNode = doc.createTextNode(KivString("t"));
  // Each way in is tried with a text node: set, append and insert here, replace further down once
  // there is an entry to replace.
  EXPECT_EQ(list.setNamedItem(textNode).getRealObj(), nullptr);
  list.appendNamedItem(textNode);
  EXPECT_EQ(list.insertNamedItem(textNode, 0).getRealObj(), nullptr);
  EXPECT_EQ(list.getLength(), 0);

  KivDOMAttribute a = attribute("a", "1");
  list.setAttribute(a);
  // Index 0 is valid, so it is the node's type that makes the list refuse, and the attribute stays
  // in place.
  list.replaceNamedItem(0, textNode);
  EXPECT_EQ(list.getLength(), 1);
  EXPECT_TRUE(list.item(0) == a);
  EXPECT_TRUE(textNode.getParentNode() == doc);  // the refused node is untouched

  KivDOMAttribute b = attribute("b", "2");
  KivDOMAttribute c = attribute("c", "3");
  // The order becomes b a, then b a c; replacing index 0 puts b2 first, giving the values 4, 1, 3.
  list.insertNamedItem(b, 0);
  list.appendNamedItem(c);
  KivDOMAttribute b2 = attribute("b", "4");
  list.replaceNamedItem(0, b2);
  EXPECT_EQ(values(list), (Strings{"4", "1", "3"}));
}

TEST_F(Attributes, ListOwnsItsAttributes) {
  KivDOMAttributeList list = newList();
  KivDOMAttribute a = doc.createAttribute(KivString("a"));
  // Checked first, so that the empty parent after setAttribute is known to be the list's doing.
  EXPECT_TRUE(a.getParentNode() == doc);
  list.setAttribute(a);
  EXPECT_EQ(a.getParentNode().getRealObj(), nullptr);  // no parent, no document held
  EXPECT_EQ(a.getOwnerDocument().getRealObj(), nullptr);
  // Ways in other than setAttribute own the attribute too.
  KivDOMAttribute b = doc.createAttribute(KivString("b"));
  KivDOMAttribute c = doc.createAttribute(KivString("c"));
  list.appendNamedItem(b);
  list.insertNamedItem(c, 0);
  EXPECT_EQ(b.getParentNode().getRealObj(), nullptr);
  EXPECT_EQ(c.getParentNode().getRealObj(), nullptr);
  // The document goes with its last handle: nothing in the list holds it.
  doc = KivDOMDocument();
  EXPECT_EQ(list.getLength(), 3);
}

TEST_F(Attributes, ListLookUps) {
  KivDOMAttributeList list = newList();
  KivDOMAttribute a = attribute("a", "1");
  list.setAttribute(a);
  KivDOMAttribute ns(static_cast<KivBridgeToObject *>(
      new KivRDOMAttribute(KivString("urn:x"), KivString("p:b"), KivDOMOwner{nullptr})));
  // This attribute was built without a value, so one is set for the look-ups by name and index to
  // find.
  ns.setValue(KivString("2"));
  list.setAttribute(ns);

  EXPECT_EQ(text(list.getValue(KivString("a"))), "1");
  // The key is the whole qualified name, prefix included.
  EXPECT_EQ(text(list.getValue(KivString("p:b"))), "2");
  EXPECT_TRUE(isNullString(list.getValue(KivString("absent"))));
  EXPECT_EQ(text(list.getValue(1)), "2");
  EXPECT_TRUE(isNullString(list.getValue(2)));
  EXPECT_EQ(text(list.getName(0)), "a");
  EXPECT_TRUE(isNullString(list.getName(-1)));
  EXPECT_TRUE(list.getAttribute(KivString("p:b")) == ns);
  EXPECT_EQ(list.getAttribute(KivString("absent")).getRealObj(), nullptr);

  // The namespace forms and the types answer empty.
  EXPECT_EQ(list.getAttribute(KivString("urn:x"), KivString("b")).getRealObj(), nullptr);
  EXPECT_TRUE(isNullString(list.getValue(KivString("urn:x"), KivString("b"))));
  EXPECT_TRUE(isNullString(list.getType(KivString("a"))));
  EXPECT_TRUE(isNullString(list.getType(0)));
  list.remove(KivString("urn:x"), KivString("b"));
  EXPECT_EQ(list.getLength(), 2);

  // Matching is by qualified name only: the name without a namespace
  // replaces the namespaced attribute, in place.
  KivDOMAttribute plain = attribute("p:b", "3");
  list.setAttribute(plain);
  EXPECT_EQ(list.getLength(), 2);
  EXPECT_EQ(text(list.getValue(1)), "3");
  // The null URI shows that the entry itself was exchanged; copying just the value would have left
  // "urn:x" there.
  EXPECT_TRUE(isNullString(list.getAttribute(KivString("p:b")).getNamespaceURI()));

  // Removing "a" at index 0 moves "p:b" down to 0, and removing an absent name changes nothing.
  list.remove(KivString("a"));
  list.remove(KivString("absent"));
  EXPECT_EQ(list.getLength(), 1);
  EXPECT_EQ(text(list.getName(0)), "p:b");
}
