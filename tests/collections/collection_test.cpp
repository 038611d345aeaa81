// Collections: the class, and the requests for the list and the parent
// collection through the (recording) dispatcher.
#include <KivCollection.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivList.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "events/EventTest.h"
#include "support/StringText.h"

namespace {

enum : long { kTagGetList = 0x40073, kTagList = 0x40023, kTagCollection = 0x40002 };

class Collections : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    kivListClassesRegister();
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassList);
    KivFactory::unregisterClass(kivClassRepeatingList);
    EventTest::TearDown();
  }
  KivCollection newCollection() {
    return KivCollection(KivFactory::getObjectStatic(kivClassCollection, 0, 0L));
  }
};

TEST_F(Collections, Class) {
  KivCollection c = newCollection();
  ASSERT_NE(c.getRealObj(), nullptr);
  EXPECT_EQ(c.getNodeID(), 0);
  EXPECT_EQ(c.getKivClassID(), kivClassCollection);
  EXPECT_EQ(c.isOfType(kivClassCollection), 1);
  EXPECT_EQ(c.isOfType(kivClassDomElement), 1);
}

TEST_F(Collections, GetListPublishesAndAnswersTheRepliedListItself) {
  KivCollection c = newCollection();
  c.setService(5);
  KivList l(KivFactory::getObjectStatic(kivClassList, 0, 0L));
  ASSERT_NE(l.getRealObj(), nullptr);
  log.answer = [&](KivDOMElement &parameters) { parameters.set(kTagList, l); };
  EXPECT_EQ(c.getList(), l);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].action, kTagGetList);
  EXPECT_EQ(log.records[0].object, c);
  EXPECT_EQ(log.records[0].parameters.getService(), 5) << "in the collection's service";
  EXPECT_EQ(log.records[0].parameters.isOfType(kivClassParameters), 1);
}

TEST_F(Collections, AReplyThatIsNoListActsAsAnEmptyList) {
  KivCollection c = newCollection();
  log.answer = [&](KivDOMElement &parameters) {
    KivDOMElement reply = doc.createElement(kTagList);
    reply.appendChild(doc.createTextNode(KivString("no list")));
    parameters.set(reply);
  };
  KivList l = c.getList();
  EXPECT_EQ(l.size(), 0);
}

TEST_F(Collections, GetParentCollectionPublishesByName) {
  KivCollection c = newCollection();
  KivCollection parent = newCollection();
  log.answer = [&](KivDOMElement &parameters) { parameters.set(kTagCollection, parent); };
  EXPECT_EQ(c.getParentCollection(), parent);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].action, KivProcess::nameToTag(KivString("GetParentCollection")));
}

TEST_F(Collections, NoAnswerOrNoPublishingGivesEmptyAndReportsNothing) {
  KivCollection c = newCollection();
  EXPECT_EQ(c.getList().getRealObj(), nullptr) << "no answer";
  EXPECT_EQ(c.getParentCollection().getRealObj(), nullptr);
  EXPECT_EQ(log.records.size(), 2u);
  c.disablePublish();
  EXPECT_EQ(c.getList().getRealObj(), nullptr);
  EXPECT_EQ(log.records.size(), 2u) << "nothing published";
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);
  EXPECT_EQ(KivCollection().getList().getRealObj(), nullptr);
}

TEST_F(Collections, ListsGetRealCollectionsAsParents) {
  KivList l(KivFactory::getObjectStatic(kivClassList, 0, 0L));
  KivCollection parent = l.getParentCollection();
  EXPECT_EQ(parent.getKivClassID(), kivClassCollection);
}

}  // namespace
