// Repeating node lists: members wrapped in "Item" elements, one member
// class per list.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMRepeatingNodeList.h>
#include <KivFactory.h>
#include <KivInteger.h>
#include <KivList.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"

namespace {

class RepeatingListTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivListClassesRegister();
    list = KivDOMRepeatingNodeList(KivFactory::getObjectStatic(kivClassRepeatingList, 0L));
    ASSERT_NE(kivDOMReal<KivRDOMRepeatingNodeList>(list), nullptr);
  }
  void TearDown() override {
    list = KivDOMRepeatingNodeList();
    DOMTest::TearDown();
  }
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  // The object form of add.
  int addObject(KivObject object) { return list.add(object); }
  KivDOMRepeatingNodeList list;
};

TEST_F(RepeatingListTest, ClassAndName) {
  EXPECT_EQ(list.getClassID(), kivClassRepeatingList);
  EXPECT_EQ(list.isOfType(kivClassList), 1);
  EXPECT_EQ(list.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(list.isOfType(kivClassRepeatingList), 0);  // answers as the list's
  EXPECT_EQ(text(list.getNodeName()), "List");
  KivObject another = list.createAnother();
  EXPECT_EQ(another.getClassID(), kivClassRepeatingList);
  KivString name("Rows");
  list.setRepeatingName(name);
}

TEST_F(RepeatingListTest, StringsThenAnElement) {
  EXPECT_EQ(addObject(KivString("s1")), 1);
  EXPECT_EQ(addObject(KivString("s2")), 1);
  EXPECT_EQ(addObject(element("e")), 0);  // another class: ignored
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(text(list.elementAt(0).getNodeName()), "Item");
  EXPECT_EQ(text(list.getStringAt(0)), "s1");
  EXPECT_EQ(text(list.getStringAt(1)), "s2");
  EXPECT_TRUE(isNullString(list.getStringAt(2)));
  EXPECT_EQ(list.getElementAt(2).getRealObj(), nullptr);
  // A string member's element is the text node.
  KivDOMElement t = list.getElementAt(1);
  EXPECT_EQ(t.getNodeType(), 12);
  EXPECT_EQ(text(t.getNodeValue()), "s2");
  EXPECT_TRUE(isNullString(t.getTagName()));
  // Positioned: before the first.
  KivString s0("s0");
  EXPECT_EQ(list.add(0, s0), 1);
  EXPECT_EQ(text(list.getStringAt(0)), "s0");
}

TEST_F(RepeatingListTest, ElementsBecomeTheItemsChild) {
  KivDOMElement parent = element("P");
  KivDOMElement e1 = element("e1");
  parent.appendChild(e1);
  KivDOMElement e2 = element("e2");
  EXPECT_EQ(addObject(e1), 1);
  EXPECT_EQ(addObject(e2), 1);
  EXPECT_EQ(addObject(KivString("s")), 0);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.getElementAt(0), e1);
  EXPECT_EQ(list.getElementAt(1), e2);
  EXPECT_EQ(e1.getParentNode(), list.elementAt(0));  // left its old parent
  EXPECT_EQ(parent.getFirstChild().getRealObj(), nullptr);
  EXPECT_TRUE(isNullString(list.getStringAt(0)));
}

TEST_F(RepeatingListTest, ElementClassesKeepTheirContent) {
  // A list is an element of another class: the Items hold the lists.
  KivList l1(KivFactory::getObjectStatic(kivClassList, 0L));
  KivList l2(KivFactory::getObjectStatic(kivClassList, 0L));
  l1.add(element("x"));
  EXPECT_EQ(addObject(l1), 1);
  EXPECT_EQ(addObject(l2), 1);
  EXPECT_EQ(addObject(element("plain")), 0);  // the class of the first: lists
  ASSERT_EQ(list.size(), 2);
  KivList got(list.getElementAt(0));
  EXPECT_EQ(got, l1);
  EXPECT_EQ(got.size(), 1);
  EXPECT_EQ(list.getElementAt(1), l2);
}

TEST_F(RepeatingListTest, OtherObjectsGiveEmptyItems) {
  KivInteger i1 = KivInteger::valueOf(KivString("5"));
  KivInteger i2 = KivInteger::valueOf(KivString("6"));
  EXPECT_EQ(addObject(i1), 1);
  EXPECT_EQ(addObject(i2), 1);
  EXPECT_EQ(addObject(KivString("s")), 0);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(text(list.elementAt(1).getNodeName()), "Item");
  EXPECT_EQ(list.elementAt(1).getFirstChild().getRealObj(), nullptr);
  EXPECT_EQ(list.getElementAt(0).getRealObj(), nullptr);
}

TEST_F(RepeatingListTest, EmptyObjectOrTheListItselfLeaveTheClassUnset) {
  EXPECT_EQ(addObject(KivObject()), 0);
  EXPECT_EQ(addObject(list), 0);
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(addObject(KivString("s")), 1);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(text(list.getStringAt(0)), "s");
}

TEST_F(RepeatingListTest, ElementFormsAreTheListsAndLeaveTheClassAlone) {
  KivDOMElement e = element("e");
  EXPECT_EQ(list.add(e), 1);
  EXPECT_EQ(list.elementAt(0), e);
  EXPECT_EQ(list.add(0, element("f")), 1);
  EXPECT_EQ(text(list.elementAt(0).getNodeName()), "f");
  EXPECT_EQ(addObject(KivString("s")), 1);  // the first object form fixes the class
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.add(KivDOMElement()), 0);
  // The list's own handle reaches the same forms.
  KivList asList(list);
  EXPECT_EQ(asList.add(element("g")), 1);
  EXPECT_EQ(list.size(), 4);
}

TEST_F(RepeatingListTest, ItemsHoldNoDocument) {
  // The document holds the list in its tree: an Item holding the document
  // back would keep both alive for good.
  ASSERT_NE(doc.appendChild(list).getRealObj(), nullptr);
  KivRObject *const d = doc.getRealKivObj();
  auto references = [](KivRObject *r) {
    r->addRef();
    return r->release();
  };
  long const before = references(d);
  EXPECT_EQ(addObject(KivString("s1")), 1);
  KivString s0("s0");
  EXPECT_EQ(list.add(0, s0), 1);
  EXPECT_EQ(references(d), before);
  ASSERT_EQ(list.size(), 2);
  for (long i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list.elementAt(i).getParentNode().getRealObj(), nullptr) << i;
    EXPECT_EQ(list.elementAt(i).getOwnerDocument().getRealObj(), nullptr) << i;
  }
  EXPECT_EQ(text(list.getStringAt(0)), "s0");
}

TEST_F(RepeatingListTest, DeepCloneIsARepeatingListOfItemClones) {
  addObject(KivString("a"));
  addObject(KivString("b"));
  KivDOMRepeatingNodeList copy(list.cloneNode(1));
  ASSERT_NE(kivDOMReal<KivRDOMRepeatingNodeList>(copy), nullptr);
  ASSERT_EQ(copy.size(), 2);
  EXPECT_NE(copy.elementAt(0), list.elementAt(0));
  EXPECT_EQ(text(copy.getStringAt(1)), "b");
}

}  // namespace
