// Character data: text nodes, CDATA sections and comments, their edits and
// index rules, the records of the edits, splitting, cloning and walking.
#include <KivDOMCDATASection.h>
#include <KivDOMCharacterData.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivVisitor.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMCharacterData.h"
#include "xml/KivRDOMText.h"

namespace {

// A record as read back: its tag, the texts of "Before" and "After" ("-" for
// a child without text).
struct Record {
  std::string tag, before, after;
  bool operator==(Record const &o) const {
    return tag == o.tag && before == o.before && after == o.after;
  }
};

void PrintTo(Record const &r, std::ostream *os) {
  *os << r.tag << "(" << r.before << " -> " << r.after << ")";
}

// The text held by the child of record named name ("-" when it holds none,
// "<missing>" when there is no such child).
std::string childText(KivDOMNode const &record, char const *name) {
  for (KivDOMNode c = record.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling()) {
    if (text(c.getNodeName()) != name) continue;
    KivString value = c.getFirstChild().getNodeValue();
    return isNullString(value) ? "-" : text(value);
  }
  return "<missing>";
}

std::vector<Record> records(KivDOMNode const &node) {
  std::vector<Record> out;
  KivDOMElement changes = node.getChanges();
  for (KivDOMNode r = changes.getFirstChild(); r.getRealObj() != nullptr; r = r.getNextSibling())
    out.push_back({text(r.getNodeName()), childText(r, "Before"), childText(r, "After")});
  return out;
}

// Answers visitText with the scripted value and notes what it saw.
class TextVisitor : public KivVisitor {
 public:
  explicit TextVisitor(int answer) : answer_(answer) {}
  int visitDocumentBegin(KivDOMDocument &) override { return 1; }
  int visitDocumentEnd(KivDOMDocument &) override { return 1; }
  int visitElementBegin(KivDOMElement &) override { return 1; }
  int visitElementEnd(KivDOMElement &) override { return 1; }
  int visitText(KivDOMText &node) override {
    seen.push_back(node);
    types.push_back(node.getNodeType());
    return answer_;
  }
  int visitAttribute(KivDOMAttribute &) override { return 1; }
  std::vector<KivDOMText> seen;
  std::vector<long> types;

 private:
  int answer_;
};

class CharacterData : public DOMTest {
 protected:
  KivDOMText newText(char const *data) { return doc.createTextNode(KivString(data)); }
};

}  // namespace

TEST_F(CharacterData, KindsNamesAndTypes) {
  KivDOMText t = newText("x");
  KivDOMCDATASection c = doc.createCDATASection(KivString("x"));
  KivDOMComment m = doc.createComment(KivString("x"));
  struct Case {
    KivDOMNode node;
    long type;
    char const *name;
    long classID;
  } const cases[] = {{t, 12, "#text", kivClassDomText},
                     {c, 2, "#cdata-section", kivClassDomCDataSection},
                     {m, 3, "#comment", kivClassDomComment}};
  for (Case const &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.node.getNodeType(), k.type);
    EXPECT_EQ(text(k.node.getNodeName()), k.name);
    EXPECT_EQ(k.node.getClassID(), k.classID);
    EXPECT_EQ(k.node.getNodeID(), k.classID);
    EXPECT_EQ(text(k.node.getNodeValue()), "x");
    for (long base :
         {kivClassDomCharacterData, kivClassDomChildNode, kivClassDomNode, kivClassObject})
      EXPECT_EQ(k.node.isOfType(base), 1) << std::hex << base;
    EXPECT_EQ(k.node.isOfType(kivClassDomElement), 0);
  }
  // A CDATA section answers as a text node, not for its own class ID.
  EXPECT_EQ(c.isOfType(kivClassDomCDataSection), 0);
  EXPECT_EQ(c.isOfType(kivClassDomText), 1);
  EXPECT_EQ(t.isOfType(kivClassDomText), 1);
  EXPECT_EQ(m.isOfType(kivClassDomComment), 1);
  EXPECT_EQ(m.isOfType(kivClassDomText), 0);
}

TEST_F(CharacterData, ConstructionAndLength) {
  signed char ab[] = {'a', 'b', 0};
  EXPECT_EQ(doc.createTextNode(ab, 0, -1).getLength(), 2);
  signed char high[] = {'x', static_cast<signed char>(0xE9), 'y', 'z'};
  KivDOMText wide = doc.createTextNode(high, 1, 2);
  ASSERT_EQ(wide.getLength(), 2);
  EXPECT_EQ(wide.getData().charAt(0), 0x00E9);  // widened as an unsigned byte
  EXPECT_EQ(wide.getData().charAt(1), 'y');

  // A node without data: length 0, every substring the null string.
  KivDOMText none = doc.createTextNode(KivString());
  EXPECT_TRUE(isNullString(none.getData()));
  EXPECT_EQ(none.getLength(), 0);
  EXPECT_TRUE(isNullString(none.substringData(0, 5)));
  EXPECT_TRUE(isNullString(none.substringData(0, -1)));

  // setData and setNodeValue share the string.
  KivString s("shared");
  KivDOMText t = newText("a");
  t.setData(s);
  EXPECT_TRUE(t.getData() == s);
  t.setNodeValue(KivString("v"));
  EXPECT_EQ(text(t.getData()), "v");
}

TEST_F(CharacterData, SubstringData) {
  struct Case {
    long offset, count;
    char const *expected;  // null: the null string
  } const cases[] = {
      {1, 3, "ell"},          {2, 10, "llo"},         {5, 1, ""},
      {6, 1, nullptr},        {-2, 2, "he"},          {1, -2, nullptr},
      {2, 0x7FFFFFFF, "llo"}, {0, -1, "hello"},       {0, -2, nullptr},
      {3, -1, nullptr},       {2, LONG_MAX, "llo"},   {0, 0, ""},
      {0, 5, "hello"},        {LONG_MAX, 1, nullptr},
  };
  KivDOMText t = newText("hello");
  for (Case const &c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.offset << ", " << c.count << ")");
    KivString got = t.substringData(c.offset, c.count);
    if (c.expected == nullptr) {
      EXPECT_TRUE(isNullString(got)) << text(got);
    } else {
      ASSERT_FALSE(isNullString(got));
      EXPECT_EQ(text(got), c.expected);
    }
  }
  EXPECT_TRUE(t.substringData(0, 5) == t.getData());  // the whole data is the same string
}

TEST_F(CharacterData, Edits) {
  enum Op { Append, Insert, Delete, Replace };
  struct Case {
    Op op;
    long offset, count;
    char const *with;
    char const *expected;
  } const cases[] = {
      {Delete, 1, 2, nullptr, "hlo"},       {Delete, 3, 10, nullptr, "hel"},
      {Delete, 9, 1, nullptr, "hello"},     {Delete, 3, -2, nullptr, "hel"},
      {Delete, -1, 1, nullptr, "ello"},     {Delete, 0, 5, nullptr, ""},
      {Delete, 2, LONG_MAX, nullptr, "he"}, {Insert, 99, 0, "x", "hellox"},
      {Insert, -1, 0, "x", "xhello"},       {Insert, 2, 0, "XY", "heXYllo"},
      {Insert, 2, 0, nullptr, "hello"},     {Replace, 1, 3, "EY", "hEYo"},
      {Replace, 3, -2, "X", "helX"},        {Replace, 4, 10, "!", "hell!"},
      {Replace, 0, 0, "A", "Ahello"},       {Replace, 9, 2, "Z", "helloZ"},
      {Replace, 1, 3, nullptr, "ho"},       {Append, 0, 0, "!", "hello!"},
      {Append, 0, 0, nullptr, "hello"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " (" << c.offset << ", " << c.count << ")");
    KivDOMText t = newText("hello");
    KivString arg = c.with != nullptr ? KivString(c.with) : KivString();
    switch (c.op) {
      case Append:
        t.appendData(arg);
        break;
      case Insert:
        t.insertData(c.offset, arg);
        break;
      case Delete:
        t.deleteData(c.offset, c.count);
        break;
      case Replace:
        t.replaceData(c.offset, c.count, arg);
        break;
    }
    EXPECT_EQ(text(t.getData()), c.expected);
    EXPECT_EQ(t.getLength(), static_cast<long>(std::string(c.expected).size()));
  }
}

TEST_F(CharacterData, EditsRecordBeforeAndAfterInOrder) {
  KivDOMText t = newText("abc");
  EXPECT_EQ(t.captureChangesON(), 0);
  t.deleteData(0, 1);
  t.appendData(KivString("d"));
  t.insertData(1, KivString("X"));
  t.replaceData(0, 1, KivString("Y"));
  t.setData(KivString("set"));         // no record
  t.setNodeValue(KivString("value"));  // no record
  std::vector<Record> const expected = {{"DeleteData", "abc", "bc"},
                                        {"AppendData", "bc", "bcd"},
                                        {"InsertData", "bcd", "bXcd"},
                                        {"ReplaceData", "bXcd", "YXcd"}};
  EXPECT_EQ(records(t), expected);
  EXPECT_EQ(t.getChanges().getNodeID(), 0x4006F);  // "KIVDeltas"

  KivDOMText quiet = newText("abc");
  quiet.deleteData(0, 1);
  EXPECT_EQ(quiet.getChanges().getLength(), 0);  // not capturing: nothing recorded
}

TEST_F(CharacterData, NullDataEdits) {
  KivDOMText t = doc.createTextNode(KivString());
  t.captureChangesON();
  t.deleteData(0, 1);  // nothing to delete, nothing recorded
  EXPECT_TRUE(isNullString(t.getData()));
  t.insertData(3, KivString("in"));  // takes the text, records nothing
  EXPECT_EQ(text(t.getData()), "in");
  EXPECT_EQ(t.getChanges().getLength(), 0);

  KivDOMText r = doc.createTextNode(KivString());
  r.captureChangesON();
  r.replaceData(1, 2, KivString("re"));
  EXPECT_EQ(text(r.getData()), "re");
  EXPECT_EQ(r.getChanges().getLength(), 0);

  KivDOMText a = doc.createTextNode(KivString());
  a.captureChangesON();
  a.appendData(KivString("ap"));
  EXPECT_EQ(text(a.getData()), "ap");
  EXPECT_EQ(records(a), (std::vector<Record>{{"AppendData", "-", "ap"}}));
}

TEST_F(CharacterData, SplitTextInAChain) {
  KivDOMElement p = doc.createElement(KivString("p"));
  KivDOMText hello = newText("hello");
  KivDOMText b = newText("b");
  p.appendChild(hello);
  p.appendChild(b);

  KivDOMText tail = hello.splitText(2);
  ASSERT_NE(tail.getRealObj(), nullptr);
  EXPECT_EQ(tail.getNodeType(), 12);
  EXPECT_EQ(text(hello.getData()), "he");
  EXPECT_EQ(text(tail.getData()), "llo");
  ASSERT_EQ(p.getLength(), 3);
  EXPECT_TRUE(p.item(0) == hello);
  EXPECT_TRUE(p.item(1) == tail);  // right after the split node
  EXPECT_TRUE(p.item(2) == b);
  EXPECT_TRUE(tail.getParentNode() == p);
  EXPECT_TRUE(tail.getPreviousSibling() == hello);
  EXPECT_TRUE(b.getPreviousSibling() == tail);

  // Offsets outside 0..length change nothing.
  for (long offset : {-1L, 3L, LONG_MAX}) {
    EXPECT_EQ(hello.splitText(offset).getRealObj(), nullptr) << offset;
    EXPECT_EQ(text(hello.getData()), "he");
    EXPECT_EQ(p.getLength(), 3);
  }
  // At the ends: an empty head or an empty tail.
  KivDOMText whole = b.splitText(0);
  EXPECT_EQ(text(b.getData()), "");
  EXPECT_EQ(text(whole.getData()), "b");
  KivDOMText empty = whole.splitText(1);
  EXPECT_EQ(text(empty.getData()), "");
  EXPECT_FALSE(isNullString(empty.getData()));
  EXPECT_EQ(p.getLength(), 5);
  EXPECT_TRUE(p.getLastChild() == empty);
}

TEST_F(CharacterData, SplitTextRecords) {
  KivDOMElement p = doc.createElement(KivString("p"));
  KivDOMText hello = newText("hello");
  p.appendChild(hello);
  p.captureChangesON();  // also switches capture on for hello
  ASSERT_EQ(hello.capturingChanges(), 1);
  KivDOMText tail = hello.splitText(2);
  EXPECT_EQ(records(hello), (std::vector<Record>{{"SplitText", "hello", "llo"}}));
  // The parent records the new child as an append, holding a clone of it.
  std::vector<Record> parent = records(p);
  ASSERT_EQ(parent.size(), 1u);
  EXPECT_EQ(parent[0].tag, "AppendChild");
  KivDOMNode clone = p.getChanges().getFirstChild().getFirstChild();
  EXPECT_EQ(text(clone.getNodeValue()), "llo");
  EXPECT_FALSE(clone == tail);
}

TEST_F(CharacterData, SplitTextOfCDATAGivesText) {
  KivDOMElement p = doc.createElement(KivString("p"));
  KivDOMCDATASection c = doc.createCDATASection(KivString("hello"));
  p.appendChild(c);
  KivDOMText tail = c.splitText(2);
  EXPECT_EQ(tail.getNodeType(), 12);
  EXPECT_EQ(tail.getClassID(), kivClassDomText);
  EXPECT_EQ(c.getNodeType(), 2);
  EXPECT_EQ(text(c.getData()), "he");
  EXPECT_EQ(p.getLength(), 2);
}

TEST_F(CharacterData, SplitTextOfADetachedNode) {
  KivDOMDocument defaultDoc = KivFactory::getDefaultDoc();
  ASSERT_NE(defaultDoc.getRealObj(), nullptr);
  // Made without a document: owned by the default document, in no chain.
  KivDOMText loose(static_cast<KivBridgeToObject *>(new KivRDOMText(KivString("hello"))));
  KivDOMText tail = loose.splitText(3);
  EXPECT_EQ(text(loose.getData()), "hel");
  EXPECT_EQ(text(tail.getData()), "lo");
  EXPECT_TRUE(tail.getParentNode() == defaultDoc);
  EXPECT_EQ(tail.getPreviousSibling().getRealObj(), nullptr);
  EXPECT_EQ(defaultDoc.getLength(), 0);

  // Made by a document: the tail is owned by that document, outside its chain.
  KivDOMText owned = newText("abcd");
  KivDOMText rest = owned.splitText(1);
  EXPECT_TRUE(rest.getParentNode() == doc);
  EXPECT_TRUE(rest.getOwnerDocument() == doc);
  EXPECT_EQ(doc.getLength(), 0);
}

TEST_F(CharacterData, ClonesShareDataAndBelongToTheDocument) {
  KivDOMText t = newText("data");
  KivDOMCDATASection c = doc.createCDATASection(KivString("data"));
  KivDOMComment m = doc.createComment(KivString("data"));
  for (KivDOMCharacterData node :
       {KivDOMCharacterData(t), KivDOMCharacterData(c), KivDOMCharacterData(m)}) {
    SCOPED_TRACE(node.getNodeType());
    for (int deep : {0, 1}) {
      KivDOMCharacterData clone(node.cloneNode(deep));
      ASSERT_NE(clone.getRealObj(), nullptr);
      EXPECT_FALSE(clone == node);
      EXPECT_EQ(clone.getClassID(), node.getClassID());
      EXPECT_TRUE(clone.getData() == node.getData());
      EXPECT_TRUE(clone.getParentNode() == doc);
    }
  }
}

TEST_F(CharacterData, ClonesWithoutAnyDocumentAreParentless) {
  KivDOMDocument saved = KivFactory::getDefaultDoc();
  KivFactory::setDefaultDoc(KivDOMDocument());
  ASSERT_EQ(KivFactory::haveDefaultDoc(), 0);
  {
    KivDOMText loose(static_cast<KivBridgeToObject *>(new KivRDOMText(KivString("x"))));
    EXPECT_EQ(loose.getParentNode().getRealObj(), nullptr);
    KivDOMNode clone = loose.cloneNode(1);
    ASSERT_NE(clone.getRealObj(), nullptr);
    EXPECT_EQ(text(clone.getNodeValue()), "x");
    EXPECT_EQ(clone.getParentNode().getRealObj(), nullptr);
    KivDOMText tail = loose.splitText(0);
    EXPECT_EQ(text(tail.getData()), "x");
    EXPECT_EQ(tail.getParentNode().getRealObj(), nullptr);
  }
  KivFactory::setDefaultDoc(saved);
}

TEST_F(CharacterData, Equals) {
  KivDOMText a = newText("same");
  KivDOMComment b = doc.createComment(KivString("same"));
  KivDOMText other = newText("other");
  KivDOMText none = doc.createTextNode(KivString());
  KivDOMText none2 = doc.createTextNode(KivString());
  EXPECT_EQ(a.equals(b), 1);
  EXPECT_EQ(b.equals(a), 1);
  EXPECT_EQ(a.equals(a), 1);
  EXPECT_EQ(a.equals(other), 0);
  EXPECT_EQ(a.equals(KivString("same")), 0);  // a string is no character data
  EXPECT_EQ(a.equals(doc.createElement(KivString("same"))), 0);
  EXPECT_EQ(a.equals(KivObject()), 0);
  EXPECT_EQ(a.equals(none), 0);
  EXPECT_EQ(none.equals(none2), 0);  // no data equals nothing
  EXPECT_EQ(none.equals(none), 0);
}

TEST_F(CharacterData, Traverse) {
  KivDOMText t = newText("t");
  KivDOMCDATASection c = doc.createCDATASection(KivString("c"));
  KivDOMComment m = doc.createComment(KivString("m"));
  TextVisitor visitor(7);
  EXPECT_EQ(t.traverse(visitor), 7);
  EXPECT_EQ(c.traverse(visitor), 7);
  EXPECT_EQ(m.traverse(visitor), 0);  // a comment has no visitor operation
  ASSERT_EQ(visitor.seen.size(), 2u);
  EXPECT_TRUE(visitor.seen[0] == t);
  EXPECT_TRUE(visitor.seen[1] == c);
  EXPECT_EQ(visitor.types, (std::vector<long>{12, 2}));
}

TEST_F(CharacterData, CreateAnotherGivesAnEmptyNodeOfTheClass) {
  KivDOMText t = newText("t");
  KivDOMCDATASection c = doc.createCDATASection(KivString("c"));
  KivDOMComment m = doc.createComment(KivString("m"));
  KivDOMCharacterData base(
      static_cast<KivBridgeToObject *>(new KivRDOMCharacterData(KivString("d"))));
  for (KivDOMCharacterData node :
       {KivDOMCharacterData(t), KivDOMCharacterData(c), KivDOMCharacterData(m), base}) {
    KivDOMCharacterData fresh(node.createAnother());
    ASSERT_NE(fresh.getRealObj(), nullptr);
    EXPECT_FALSE(fresh == node);
    EXPECT_EQ(fresh.getClassID(), node.getClassID());
    EXPECT_TRUE(isNullString(fresh.getData()));
  }
  EXPECT_EQ(base.getNodeType(), 0);
  EXPECT_TRUE(isNullString(base.getNodeName()));
}

TEST_F(CharacterData, OtherKindsAnswerEmpty) {
  // A character-data handle on an element reaches nothing.
  KivDOMElement e = doc.createElement(KivString("e"));
  KivDOMText wrong(e);
  wrong.appendData(KivString("x"));
  EXPECT_EQ(wrong.getLength(), 0);
  EXPECT_TRUE(isNullString(wrong.getData()));
  EXPECT_EQ(wrong.splitText(0).getRealObj(), nullptr);
  EXPECT_EQ(e.getLength(), 0);
  EXPECT_EQ(wrong.getNodeType(), 7);

  // An element handle on a text answers the node operations of the text and
  // the element's own operations empty.
  KivDOMText t = newText("t");
  KivDOMElement asElement(t);
  EXPECT_EQ(asElement.getNodeType(), 12);
  asElement.setAttribute(KivString("a"), KivString("1"));
  EXPECT_EQ(asElement.hasAttributes(), 0);
  EXPECT_TRUE(isNullString(asElement.getAttribute(KivString("a"))));
  EXPECT_EQ(text(t.getData()), "t");
}
