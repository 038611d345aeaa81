// Elements: names as tags, attributes, the search by name, cloning and
// moving attributes.
#include <KivDOMAttribute.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KivObjectInternals.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

namespace {

// A class derived from the element: clones must keep it.
class TestRElement : public KivRDOMElement {
 public:
  // Returns the derived class, so a clone that starts from createAnother keeps the class of its
  // source. Without this override the dynamic_cast in the clone test would get a null pointer.
  KivObject createAnother() override { return KivObject(new TestRElement()); }
};

// Wraps the string conversions the tests need, so that they can compare attributes and search
// results as plain vectors.
class ElementTest : public DOMTest {
 protected:
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  static void set(KivDOMElement &e, char const *name, char const *value) {
    e.setAttribute(KivString(name), KivString(value));
  }
  // Maps a null string to a visible marker, so a missing attribute cannot be mistaken for one
  // whose value is empty.
  static std::string get(KivDOMElement const &e, char const *name) {
    KivString v = e.getAttribute(KivString(name));
    return isNullString(v) ? "<null>" : text(v);
  }
  // "name=value" of each attribute, in list order.
  static std::vector<std::string> attributes(KivDOMNode const &e) {
    std::vector<std::string> out;
    KivDOMNamedNodeMap map = e.getAttributes();
    for (long i = 0; i < map.getLength(); ++i) {
      KivDOMNode a = map.item(i);
      out.push_back(text(a.getNodeName()) + "=" + text(a.getNodeValue()));
    }
    return out;
  }
  // Collects the addresses of the real objects, so results are compared by identity and two
  // elements named "A" stay distinct. The pointers keep nothing alive; the test's own handles to
  // the elements must outlive the comparison.
  static std::vector<KivRObject *> found(KivDOMNamedNodeMap const &map) {
    std::vector<KivRObject *> out;
    for (long i = 0; i < map.getLength(); ++i) out.push_back(map.item(i).getRealKivObj());
    return out;
  }
};

typedef std::vector<std::string> Texts;

// An element's node ID is its name's tag in the process-wide dictionary, so the name can be read
// back from the number alone.
TEST_F(ElementTest, NamesAreTagsOfTheDictionary) {
  KivDOMElement e = element("NeverSeenBefore");
  long const tag = e.getNodeID();
  EXPECT_NE(tag, 0);
  EXPECT_EQ(text(KivProcess::tagToName(tag)), "NeverSeenBefore");
  EXPECT_EQ(e.getTagName(), e.getNodeName());
  EXPECT_EQ(text(e.getTagName()), "NeverSeenBefore");
  // createElement fills in the name only; local name, prefix and namespace stay null until they
  // are set one by one.
  EXPECT_TRUE(isNullString(e.getLocalName()));
  EXPECT_TRUE(isNullString(e.getPrefix()));
  EXPECT_TRUE(isNullString(e.getNamespaceURI()));
  EXPECT_EQ(e.getDataType(), 0);
  // Node type numbers are the framework's own: an element is 7 here, where the W3C DOM has 1.
  EXPECT_EQ(e.getNodeType(), 7);
  e.setPrefix(KivString("p"));
  e.setLocalName(KivString("local"));
  e.setNamespaceURI(KivString("urn:x"));
  EXPECT_EQ(text(e.getPrefix()), "p");
  EXPECT_EQ(text(e.getLocalName()), "local");
  EXPECT_EQ(text(e.getNamespaceURI()), "urn:x");
  // The prefix has a tag too: setPrefix with a string and nameToTag of the same string lead to the
  // same ID.
  EXPECT_EQ(e.getPrefixID(), KivProcess::nameToTag(KivString("p")));
  // createAnother gives an element of the same class but without name or tag, so a clone has to
  // get its name in a further step.
  EXPECT_EQ(text(KivDOMElement(e.createAnother()).getNodeName()), "");
  EXPECT_EQ(KivDOMElement(e.createAnother()).getNodeID(), 0);
}

TEST_F(ElementTest, IsOfTypeFollowsTheClassChain) {
  KivDOMElement e = element("e");
  // The element's own class and each base up to the object answer 1. The trace prints the ID in
  // hex, since the loop would otherwise not show which class failed.
  for (long id : {kivClassDomElement, kivClassDomParentNode, kivClassDomChildNode, kivClassDomNode,
                  kivClassObject})
    EXPECT_EQ(e.isOfType(id), 1) << std::hex << id;
  // Document and text are other branches of the node classes, not bases of the element, so they
  // answer 0.
  EXPECT_EQ(e.isOfType(kivClassDomDocument), 0);
  EXPECT_EQ(e.isOfType(kivClassDomText), 0);
}

TEST_F(ElementTest, AttributesAreMadeOnFirstUseAndKeptInPlace) {
  KivDOMElement e = element("e");
  // Reading comes first on purpose: the lookup must answer null without making the attribute list,
  // which the next two checks confirm.
  EXPECT_EQ(get(e, "a"), "<null>");
  EXPECT_EQ(e.hasAttributes(), 0);
  EXPECT_EQ(e.getAttributes().getRealObj(), nullptr);
  set(e, "a", "1");
  set(e, "b", "2");
  set(e, "a", "3");
  // Setting "a" again changes the value where it stands: the list runs a, b, and not b, a as it
  // would after a removal and a new append.
  EXPECT_EQ(attributes(e), (Texts{"a=3", "b=2"}));
  EXPECT_EQ(e.hasAttribute(KivString("a")), 1);
  EXPECT_EQ(e.hasAttribute(KivString("c")), 0);
  EXPECT_EQ(e.hasAttributeNS(KivString(""), KivString("a")), 0);
  EXPECT_EQ(text(e.getAttributeNode(KivString("b")).getValue()), "2");
  e.removeAttribute(KivString("a"));
  e.removeAttribute(KivString("b"));
  EXPECT_EQ(get(e, "a"), "<null>");
  // hasAttributes tells whether the list exists, not whether it holds anything. Once made, the
  // list outlives its last attribute, so the answer is 1 with a length of 0; use the length to
  // test for emptiness.
  EXPECT_EQ(e.hasAttributes(), 1);
  EXPECT_EQ(e.getAttributes().getLength(), 0);
}

// Reads, a removal and the storing of a null attribute node must all leave the element without a
// list. The last check would see 1 if one of the calls before it had made one.
TEST_F(ElementTest, ReadsAndEmptyNodesMakeNoList) {
  KivDOMElement e = element("e");
  EXPECT_TRUE(isNullString(e.getAttributeNS(KivString("urn:x"), KivString("a"))));
  EXPECT_EQ(e.getAttributeNodeNS(KivString("urn:x"), KivString("a")).getRealObj(), nullptr);
  EXPECT_EQ(e.getAttributeNode(KivString("a")).getRealObj(), nullptr);
  KivDOMAttribute none;
  // A null attribute node is turned away before a list is made, and the answer is a null handle.
  EXPECT_EQ(e.setAttributeNode(none).getRealObj(), nullptr);
  e.removeAttribute(KivString("a"));
  EXPECT_EQ(e.hasAttributes(), 0);
}

TEST_F(ElementTest, AttributeNodesAreStoredAsTheyAre) {
  KivDOMElement e = element("e");
  KivDOMAttribute a = doc.createAttribute(KivString("a"));
  a.setValue(KivString("v"));
  EXPECT_EQ(a.getParentNode(), doc);
  // The answer is the node passed in, and the lookup after it finds that same object: the element
  // stores the node itself, not a copy.
  EXPECT_EQ(e.setAttributeNode(a), a);
  EXPECT_EQ(e.getAttributeNode(KivString("a")), a);
  // Stored, it belongs to the list, not to the document.
  EXPECT_EQ(a.getParentNode().getRealObj(), nullptr);
  // Removal by node compares the values.
  KivDOMAttribute other = doc.createAttribute(KivString("a"));
  other.setValue(KivString("different"));
  // The argument comes back although nothing was removed, so the return value does not tell
  // whether a removal took place; the attribute still reads "v" afterwards.
  EXPECT_EQ(e.removeAttributeNode(other), other);
  EXPECT_EQ(get(e, "a"), "v");
  KivDOMAttribute same = doc.createAttribute(KivString("a"));
  same.setValue(KivString("v"));
  // This node was never stored in the element, yet it removes the stored one, because name and
  // value both match.
  EXPECT_EQ(e.removeAttributeNode(same), same);
  EXPECT_EQ(get(e, "a"), "<null>");
}

TEST_F(ElementTest, AttributeChangesAreRecorded) {
  KivDOMElement e = element("e");
  e.captureChangesON();
  set(e, "a", "1");
  // Removing an attribute that does not exist still leaves a record, so the number of records can
  // exceed the number of real changes.
  e.removeAttribute(KivString("missing"));
  KivDOMElement changes = e.getChanges();
  // Stops the test here on a wrong count, since the next line takes items 0 and 1.
  ASSERT_EQ(changes.getLength(), 2);
  KivDOMElement setRecord(changes.item(0)), removeRecord(changes.item(1));
  EXPECT_EQ(setRecord.getNodeID(), kivTagSetAttribute);
  // A record is itself an element: its tag names the operation, and the attribute concerned is set
  // on it as an attribute. A removal carries the name with an empty value.
  EXPECT_EQ(attributes(setRecord), Texts{"a=1"});
  EXPECT_EQ(removeRecord.getNodeID(), kivTagRemoveAttribute);
  EXPECT_EQ(attributes(removeRecord), Texts{"missing="});
  // Storing an attribute node records nothing.
  KivDOMAttribute a = doc.createAttribute(KivString("b"));
  e.setAttributeNode(a);
  // The handle fetched earlier still shows the live list, so a record made by setAttributeNode
  // would raise the count to 3.
  EXPECT_EQ(changes.getLength(), 2);
}

// Covers what a shallow clone takes along (class, name, service, namespace IDs, attributes) and
// what it leaves behind (data type, children).
TEST_F(ElementTest, ACloneKeepsClassNameServiceAttributesAndNamespaceIds) {
  KivRDOMElement *real = new TestRElement();
  KivDOMElement e(static_cast<KivBridgeToObject *>(real));
  e.setNodeName(KivString("src"));
  // The three IDs are plain numbers that differ from each other, so a clone that mixed up prefix,
  // local name and namespace would be noticed.
  e.setNodePrefix(11);
  e.setNodeLocalID(12);
  e.setNodeNamespaceURI(13);
  e.setService(77);
  e.setDataType(5);
  set(e, "a", "1");
  e.setAttributeNS(KivString("urn:n"), KivString("n:b"), KivString("2"));
  e.appendChild(element("child"));
  KivDOMElement copy(e.cloneNode(0));
  ASSERT_NE(copy.getRealObj(), nullptr);
  EXPECT_NE(dynamic_cast<TestRElement *>(copy.getRealKivObj()), nullptr);
  EXPECT_EQ(text(copy.getNodeName()), "src");
  EXPECT_EQ(copy.getService(), 77);
  EXPECT_EQ(copy.getPrefixID(), 11);
  // The local name's ID is read through the real object behind the handle; kivDOMReal gives that
  // object as the class asked for.
  EXPECT_EQ(kivDOMReal<KivRDOMElement>(copy)->getLocalNameID(), 12);
  EXPECT_EQ(copy.getNamespaceURIID(), 13);
  // The source has data type 5, but the clone starts again at 0. Code that needs the type on a
  // clone must set it itself.
  EXPECT_EQ(copy.getDataType(), 0);
  EXPECT_EQ(attributes(copy), (Texts{"a=1", "n:b=2"}));
  EXPECT_EQ(text(copy.getAttributeNode(KivString("n:b")).getNamespaceURI()), "urn:n");
  EXPECT_EQ(copy.hasChildNodes(), 0);
}

TEST_F(ElementTest, ADeepCloneCopiesEveryChild) {
  KivDOMElement e = element("e"), c = element("c"), v = element("v");
  e.appendChild(c);
  c.appendChild(element("g"));
  // Appends a number instead of a node. The element gets a child whose node value is the text "4",
  // and the deep clone must copy that child as well.
  kivDOMReal<KivRDOMElement>(v)->appendChild(4L, nullptr);
  e.appendChild(v);
  KivDOMElement copy(e.cloneNode(1));
  KivDOMNode cc = copy.getFirstChild();
  EXPECT_NE(cc, c);
  EXPECT_EQ(text(cc.getNodeName()), "c");
  EXPECT_EQ(text(cc.getFirstChild().getNodeName()), "g");
  KivDOMNode vv = cc.getNextSibling();
  EXPECT_EQ(text(vv.getFirstChild().getNodeValue()), "4");
  // Counts direct children only: c and v make 2, while g below c is not included.
  EXPECT_EQ(copy.getLength(), 2);
}

TEST_F(ElementTest, TransferAttribsReplacesTheTargetsAttributes) {
  KivDOMElement src = element("src"), dst = element("dst"), bare = element("bare");
  set(src, "a", "1");
  set(src, "b", "2");
  set(src, "c", "3");
  set(dst, "x", "8");
  set(dst, "y", "9");
  // A target that has no attribute list yet receives nothing, and the source keeps its three
  // attributes. A caller has to give the target a list first if the attributes are to move.
  src.transferAttribs(bare);
  EXPECT_EQ(bare.hasAttributes(), 0);
  EXPECT_EQ(attributes(src).size(), 3u);
  // Moving onto itself must change nothing; replacing the target's attributes first would lose the
  // source's own.
  src.transferAttribs(src);
  EXPECT_EQ(attributes(src).size(), 3u);
  src.transferAttribs(dst);
  // The target's x and y are gone rather than merged, and the order of the source is kept. The
  // source is left with its list, now empty.
  EXPECT_EQ(attributes(dst), (Texts{"a=1", "b=2", "c=3"}));
  EXPECT_EQ(src.hasAttributes(), 1);
  EXPECT_EQ(attributes(src), Texts{});
}

// The tree is R with children A (a1), a text and A (a3); a1 holds B, and B holds A (a2). The three
// matches thus lie at depths 1, 3 and 1.
TEST_F(ElementTest, TheSearchFindsDescendantsInDocumentOrder) {
  KivDOMElement r = element("R"), a1 = element("A"), b = element("B"), a2 = element("A"),
                a3 = element("A");
  r.appendChild(a1);
  a1.appendChild(b);
  b.appendChild(a2);
  r.appendChild(doc.createTextNode(KivString("t")));
  r.appendChild(a3);
  KivRDOMElement *real = kivDOMReal<KivRDOMElement>(r);
  KivString const name("A");
  EXPECT_EQ(
      found(kivDOMElementsByTagName(real, name, 0x7FFFFFFF)),
      (std::vector<KivRObject *>{a1.getRealKivObj(), a2.getRealKivObj(), a3.getRealKivObj()}));
  // A negative depth means no limit, the same as the largest one.
  EXPECT_EQ(found(kivDOMElementsByTagName(real, name, -1)).size(), 3u);
  EXPECT_EQ(found(kivDOMElementsByTagName(real, name, 1)),
            (std::vector<KivRObject *>{a1.getRealKivObj(), a3.getRealKivObj()}));
  // Depth 2 reaches B but not the A below it, so only a1 and a3 are found; depth 3 adds a2.
  EXPECT_EQ(found(kivDOMElementsByTagName(real, name, 2)).size(), 2u);
  EXPECT_EQ(found(kivDOMElementsByTagName(real, name, 3)).size(), 3u);
  // The element itself is never among the results.
  EXPECT_EQ(found(kivDOMElementsByTagName(real, KivString("R"), -1)).size(), 0u);
  EXPECT_EQ(found(kivDOMElementsByTagName(real, KivString("NoSuchElementName"), -1)).size(), 0u);
  // nameToTag gives a tag even for a name that no element carries, so having a tag does not show
  // that such an element exists.
  EXPECT_NE(KivProcess::nameToTag(KivString("NoSuchElementName")), 0);
}

TEST_F(ElementTest, DataTypeNames) {
  KivDOMElement e = element("e");
  KivRDOMElement *real = kivDOMReal<KivRDOMElement>(e);
  char const *const names[] = {"",        "int", "string", "date",  "object",
                               "boolean", "i8",  "r4",     "float", ""};
  // The position in the table is the code: 2 is "string" and 8 is "float". The loop goes one past
  // the last name, and -1 below tries the other side; both must give an empty text.
  for (long code = 0; code <= 9; ++code)
    EXPECT_EQ(text(real->_getDataTypeStr(code)), names[code]) << code;
  EXPECT_EQ(text(real->_getDataTypeStr(-1)), "");
}

}  // namespace
