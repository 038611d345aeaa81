// The paths of other classes that go through the dispatcher: collection and
// list requests, getContent, "LogError", and subscriptions read from XML.
#include <KivBinary.h>
#include <KivCollection.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivIOStream.h>
#include <KivList.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "events/DispatcherTest.h"

namespace {

using Names = std::vector<std::string>;

// Follows requests that other classes make by publishing an event and taking the answer from its
// parameters. The helper on subscribes a recorder whose function plays the answering side, and the
// test compares what the request returns with what that function put in. Parsed elements are no
// recorders, so deliveries to them are counted through the dispatcher's own announcement, action
// 0x40123, whose parameters hold a cursor to the subscriber being called.
class Wired : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    // The factory can make the collection and list objects used below once their classes are
    // registered.
    kivListClassesRegister();
  }
  // A recorder subscribed to the action that runs fn.
  KivObject on(char const *action, std::function<void(KivEvent &)> fn) {
    Recorder *real;
    KivObject s = recorder(action, false, &real);
    // The function is put in place before the subscription, so no event can reach a recorder
    // without it.
    real->then = std::move(fn);
    dispatcher.subscribe(s, tag(action));
    return s;
  }
  // How many deliveries of an event of action reach target, as the
  // "PublishingToSubscriber" announcements name them.
  int deliveriesTo(KivObject const &target, long action) {
    int n = 0;
    Recorder *real;
    KivObject l = recorder("meta", false, &real);
    real->then = [&](KivEvent &meta) {
      KivSubscriberCursor *c = KivDispatcher::getSubscriberCursor(meta.getParameters());
      // The announcement is made for other subscribers too, so the handle is compared and just
      // those of target are counted.
      if (c && c->getSubscriber() && *c->getSubscriber() == target) ++n;
    };
    dispatcher.subscribe(l, 0x40123L);
    KivEvent(action, element("Object")).publish();
    // The function refers to the local n, so the listener has to leave the list before this method
    // returns.
    dispatcher.unsubscribe(l);
    return n;
  }
};

TEST_F(Wired, ACollectionAsksForItsListAndARepeatedAskIsRefused) {
  KivCollection c(KivFactory::getObjectStatic(kivClassCollection, 0, 0L));
  KivList l(KivFactory::getObjectStatic(kivClassList, 0, 0L));
  ASSERT_NE(c.getRealObj(), nullptr);
  ASSERT_NE(l.getRealObj(), nullptr);
  // Starts out filled, so that finding it empty later proves that the nested request really
  // returned an empty list.
  KivList nested = l;
  KivObject s = on("GetList", [&](KivEvent &e) {
    // Asks the same collection again from inside its own request. Without the refusal the handler
    // would call itself without end.
    nested = KivCollection(e.getEventObject()).getList();
    // The answer is stored under the class ID of the wanted object; the parent collection below is
    // answered in the same way.
    e.getParameters().set(kivClassList, l);
  });
  EXPECT_EQ(c.getList(), l);
  EXPECT_EQ(nested.getRealObj(), nullptr) << "asked again while asking: empty at once";
  // The block against repeated asking is lifted once the request has ended.
  EXPECT_EQ(c.shouldPublish(), 1);
}

TEST_F(Wired, AListAsksForItsParentCollection) {
  KivList l(KivFactory::getObjectStatic(kivClassList, 0, 0L));
  KivCollection parent(KivFactory::getObjectStatic(kivClassCollection, 0, 0L));
  KivObject s = on("GetParentCollection",
                   [&](KivEvent &e) { e.getParameters().set(kivClassCollection, parent); });
  EXPECT_EQ(l.getParentCollection(), parent);
  // With the subscriber gone, the next call shows that the first answer was not remembered by the
  // list.
  dispatcher.unsubscribe(s);
  KivCollection made = l.getParentCollection();
  EXPECT_NE(made.getRealObj(), nullptr) << "nobody answers: a new empty collection";
  EXPECT_NE(made, parent);
}

TEST_F(Wired, GetContentGivesTheSubscribersStream) {
  KivBinary blob(KivFactory::getObjectStatic(kivClassBinary, 0L));
  KivObject s = on("GetContent", [&](KivEvent &e) {
    // The stream takes the node ID of "Content" before it goes into the parameters, and getContent
    // returns this very object, not a copy.
    blob.setNodeID(tag("Content"));
    e.getParameters().appendChild(blob);
  });
  KivDOMElement holder = element("Holder");
  EXPECT_EQ(holder.getContent(), blob);
}

TEST_F(Wired, LogErrorsAnnouncesItselfOnce) {
  int calls = 0;
  KivObject s = on("LogError", [&](KivEvent &e) {
    ++calls;
    // The event carries neither object nor parameters; it merely announces that the errors are
    // being logged.
    EXPECT_EQ(e.hasObject(), 0);
    EXPECT_EQ(e.hasParameters(), 0);
  });
  KivProcess::getCurrThread().logErrors();
  EXPECT_EQ(calls, 1) << "also without errors";
}

TEST_F(Wired, ParsedSubscriptionsReachTheElement) {
  // With the flag set, the parser subscribes the element around <Subscribe>, here <O>, to the
  // actions named inside it.
  KivDOMElement o = parse("<O><Subscribe><Action><Foo/></Action></Subscribe></O>", true);
  ASSERT_NE(o.getRealObj(), nullptr);
  EXPECT_EQ(deliveriesTo(o, tag("Foo")), 1);
  KivDOMElement unflagged = parse("<U><Subscribe><Action><Foo/></Action></Subscribe></U>");
  EXPECT_EQ(deliveriesTo(unflagged, tag("Foo")), 0) << "only with the parser's flag";
}

TEST_F(Wired, AParsedObjectFilterWithoutItsClassFiltersByContent) {
  KivDOMElement o = parse(
      "<O><Subscribe><Action><Bar/></Action>"
      "<ObjectFilter><Exists><Need/></Exists></ObjectFilter></Subscribe></O>",
      true);
  ASSERT_NE(o.getRealObj(), nullptr);
  // The object that deliveriesTo publishes is an empty <Object>, so the <Exists> condition fails
  // and the element is passed over.
  EXPECT_EQ(deliveriesTo(o, tag("Bar")), 0) << "the object has no <Need>";
  int n = 0;
  Recorder *real;
  KivObject l = recorder("meta", false, &real);
  // The count is done by hand this time, because deliveriesTo cannot publish an object that
  // contains <Need>.
  real->then = [&](KivEvent &meta) {
    KivSubscriberCursor *c = KivDispatcher::getSubscriberCursor(meta.getParameters());
    if (c && c->getSubscriber() && *c->getSubscriber() == o) ++n;
  };
  dispatcher.subscribe(l, 0x40123L);
  KivDOMElement object = element("Object");
  object.appendChild(element("Need"));
  KivEvent(tag("Bar"), object).publish();
  EXPECT_EQ(n, 1);
}

}  // namespace
