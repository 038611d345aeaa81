// The dispatcher's subscriptions: the lists they make, the flags, removal,
// reordering, and the start and stop of the process-wide state.
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFilter.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include "events/DispatcherTest.h"
#include "support/LogCapture.h"

namespace {

using Names = std::vector<std::string>;

// Drives the dispatcher through subscribe, unsubscribe and changeSubscriberOrder, then compares
// what listOf shows: the records of one action's list in order, as names with suffixes such as
// "+a" or "+g" for their flags. An action without a list shows as "none", while a list whose
// records have all been removed shows as an empty sequence. Where the deliveries matter too, an
// event is published and the recorders' names are read from the journal. The reorder tests start
// from a prepared list of four records, and the last test takes the process-wide state down and
// sets it up again.
class Subscriptions : public DispatcherTest {};

TEST_F(Subscriptions, TheFirstSubscriptionMakesMarkerOwnerAndSubscriber) {
  KivObject s = recorder("S"), t = recorder("T");
  KivDOMElement a = events({"A"});
  dispatcher.subscribe(s, a);
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "S"}));
  // A tag and an element naming the same action lead to the same list. Since the list now exists,
  // T's record is simply appended and no second marker or owner is made.
  dispatcher.subscribe(t, tag("A"));
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "S", "T"}));
  EXPECT_EQ(listOf(tag("B")), Names{"none"});
}

TEST_F(Subscriptions, WildcardSubscribersStandAlone) {
  KivObject s = recorder("S"), w = recorder("W");
  KivDOMElement any = events({"KivAnyEvent"});
  dispatcher.subscribe(s, any);
  EXPECT_EQ(listOf(0), Names{"S+m"}) << "no marker, no owner";
  // The tag of the wildcard name is led to list 0, so this subscription joins the one made through
  // the element. Unsubscribing by that tag is led there too.
  dispatcher.subscribe(w, 0x400e1L);
  EXPECT_EQ(listOf(0), (Names{"S+m", "W"}));
  EXPECT_EQ(listOf(0x400e1L), Names{"none"}) << "the name's tag has no list of its own";
  dispatcher.unsubscribe(s, 0x400e1L);
  EXPECT_EQ(listOf(0), Names{"W"}) << "the wildcard list by its name's tag";
}

TEST_F(Subscriptions, AnElementWithoutTagSubscribesNothing) {
  LogCapture log;
  KivObject s = recorder("S");
  KivDOMElement holder = element("Events");
  KivDOMElement nameless = element("Nameless");
  // Action 0 is the key of the wildcard list, so a node ID of 0 taken as an ordinary action would
  // subscribe S to every event.
  nameless.setNodeID(0);
  holder.appendChild(nameless);
  dispatcher.subscribe(s, holder);
  EXPECT_EQ(listOf(0), Names{"none"}) << "not a wildcard subscriber";
  EXPECT_TRUE(log.contains("nothing subscribed"));
}

TEST_F(Subscriptions, TheElementsAttributesChooseTheDelivery) {
  // A null pointer means that the attribute is not set at all. The mode must match "Asynchronous"
  // in exact case, whereas guaranteed accepts "true" and "TRUE" but not "yes".
  struct Case {
    char const *mode, *guaranteed, *expected;
  } const cases[] = {
      {"Asynchronous", nullptr, "S+a"},
      {"asynchronous", nullptr, "S"},
      {nullptr, "TRUE", "S+g"},
      {nullptr, "true", "S+g"},
      {nullptr, "yes", "S"},
      {"Asynchronous", "true", "S+a+g"},
      {"ASYNCHRONOUS", "false", "S"},
  };
  long n = 0;
  for (Case const &c : cases) {
    // A new name for each case gives a new list. With a shared name the records would pile up, and
    // index 2 would still be the record of the first case.
    std::string const name = "Flags" + std::to_string(n++);
    KivDOMElement holder = element("Events");
    KivDOMElement e = element(name.c_str());
    if (c.mode) e.setAttribute(KivString("mode"), KivString(c.mode));
    if (c.guaranteed) e.setAttribute(KivString("guaranteed"), KivString(c.guaranteed));
    holder.appendChild(e);
    KivObject s = recorder("S");
    dispatcher.subscribe(s, holder);
    Names list = listOf(tag(name.c_str()));
    // Guards the index below: marker and owner come first, so the record under test is the third.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], c.expected)
        << (c.mode ? c.mode : "-") << " " << (c.guaranteed ? c.guaranteed : "-");
  }
}

TEST_F(Subscriptions, DuplicatesAreKeptAndUnsubscribeRemovesThemAll) {
  KivObject s = recorder("S"), t = recorder("T");
  long const a = tag("A");
  dispatcher.subscribe(s, a);
  dispatcher.subscribe(s, a);
  dispatcher.subscribe(t, a);
  dispatcher.subscribe(s, a);
  EXPECT_EQ(listOf(a), (Names{"marker", "owner", "S", "S", "T", "S"}));
  KivEvent(a).publish();
  // The marker and the owner's record leave nothing in the journal; S was subscribed three times
  // and is called three times, in list order.
  EXPECT_EQ(journal.names(), (Names{"S", "S", "T", "S"}));
  // Without this the four names of the first publish would still stand before T in the next
  // comparison.
  journal.clear();
  // One call removes all three records of S, also those that do not stand next to each other, and
  // T keeps its place.
  dispatcher.unsubscribe(s, a);
  EXPECT_EQ(listOf(a), (Names{"marker", "owner", "T"}));
  KivEvent(a).publish();
  EXPECT_EQ(journal.names(), Names{"T"});

  // Every record gone: a new subscription makes a list of one.
  KivObject owner = dispatcher;
  // The owner's record has the dispatcher itself as its subscriber, so it can be removed like that
  // of a recorder.
  dispatcher.unsubscribe(owner, a);
  dispatcher.unsubscribe(t, a);
  // The marker has no subscriber that unsubscribe could look for, so it is removed by its
  // position. It is the last record left and therefore stands at index 0.
  KivRDispatcher::_removeSubscriberAt(
      KivRDispatcher::_findSubscribers(kivDispatcherState()->map.load(), a), 0);
  EXPECT_EQ(listOf(a), Names{});
  dispatcher.subscribe(t, a);
  // Marker and owner are made together with a list, not whenever a list is empty. The emptied list
  // still exists, so T stays alone in it.
  EXPECT_EQ(listOf(a), Names{"T"});
}

TEST_F(Subscriptions, UnsubscribeFromEveryList) {
  KivObject s = recorder("S"), t = recorder("T");
  for (char const *n : {"A", "B"}) {
    dispatcher.subscribe(t, tag(n));
    dispatcher.subscribe(s, tag(n));
    dispatcher.subscribe(s, tag(n));
  }
  dispatcher.subscribe(s, 0x400e1L);
  // Without an action the call goes through all lists, the wildcard list included, and takes out
  // both records of S in A and in B.
  dispatcher.unsubscribe(s);
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "T"}));
  EXPECT_EQ(listOf(tag("B")), (Names{"marker", "owner", "T"}));
  EXPECT_EQ(listOf(0), Names{});
  KivObject none;
  dispatcher.unsubscribe(none);  // nothing happens
  dispatcher.unsubscribe(t, tag("Unknown"));
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "T"}));
}

TEST_F(Subscriptions, EmptySubscriberAddsAMarkerAndEmptyEventsAddNothing) {
  KivObject none, s = recorder("S");
  long const a = tag("A");
  dispatcher.subscribe(s, a);
  KivDOMElement e = events({"A"});
  // An empty subscriber still adds a record, which shows as a second marker at the end. No second
  // owner comes with it.
  dispatcher.subscribe(none, e);
  EXPECT_EQ(listOf(a), (Names{"marker", "owner", "S", "marker"}));
  KivDOMElement empty = element("Events");
  // The child is a text node, not an element, so it names no action even though its text is "A".
  empty.appendChild(doc.createTextNode(KivString("A")));
  dispatcher.subscribe(s, empty);
  KivDOMElement nothing;
  dispatcher.subscribe(s, nothing);
  EXPECT_EQ(listOf(a), (Names{"marker", "owner", "S", "marker"}));
}

TEST_F(Subscriptions, FiltersAreKeptInTheRecord) {
  KivObject s = recorder("S");
  KivFilter fo(KivFactory::getObjectStatic(kivClassFilter, 0, 0L));
  KivFilter none;
  KivDOMElement e = events({"A"});
  dispatcher.subscribe(s, e, fo, none);
  KivSubscriberList *list =
      KivRDispatcher::_findSubscribers(kivDispatcherState()->map.load(), tag("A"));
  ASSERT_NE(list, nullptr);
  // The array is taken from the list for reading and has to be given back with
  // kivSubscriberArrayRelease once the records have been looked at.
  KivSubscriberArray *a = kivSubscriberListTake(list);
  // Marker, owner and S make three records, so index 2 below is the one that was given the
  // filters.
  ASSERT_EQ(a->count, 3);
  EXPECT_NE(a->records[2]->objectFilter, nullptr);
  EXPECT_EQ(*a->records[2]->objectFilter, fo);
  // An empty filter handle is kept as a null pointer, not as a pointer to an empty filter.
  EXPECT_EQ(a->records[2]->paramFilter, nullptr);
  EXPECT_EQ(a->records[2]->extra, nullptr);
  kivSubscriberArrayRelease(a);
}

// ---------------------------------------------------------------------------
// Reordering.

class Reorder : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    s = recorder("S");
    // X is a service, so a reorder can name it inside <Services>; S is a plain recorder that no
    // order element names.
    x = addService(tag("X"), "X");
    dispatcher.subscribe(s, tag("A"));
    dispatcher.subscribe(x, tag("A"));
    ASSERT_EQ(listOf(tag("A")), (Names{"marker", "owner", "S", "X"}));
  }
  // <SubscriberOrder><Action>actions</Action>children</SubscriberOrder>
  KivDOMElement order(KivDOMElement actions, std::vector<KivDOMElement> const &children) {
    KivDOMElement o = element("SubscriberOrder");
    KivDOMElement action = element("Action");
    // Appending moves a child out of actions, so its first child is fetched anew in each round
    // until none is left. Going on by next sibling would walk the new parent instead. The caller's
    // element is empty afterwards.
    for (KivDOMNode c = actions.getFirstChild(); c.getRealObj(); c = actions.getFirstChild())
      action.appendChild(c);
    o.appendChild(action);
    for (KivDOMElement const &c : children) o.appendChild(c);
    return o;
  }
  KivDOMElement services(std::vector<char const *> const &names) {
    KivDOMElement e = element("Services");
    for (char const *n : names) e.appendChild(element(n));
    return e;
  }
  KivObject s, x;
};

TEST_F(Reorder, OwnerServicesWildcardsThenTheRest) {
  KivDOMElement o =
      order(events({"A"}), {element("Owner"), services({"X"}), element("KivAnyEvent")});
  dispatcher.changeSubscriberOrder(o);
  // The <KivAnyEvent> child gives the marker its place, here behind the owner and X. S is not
  // named and follows at the end.
  EXPECT_EQ(listOf(tag("A")), (Names{"owner", "X", "marker", "S"}));
}

TEST_F(Reorder, NamingOnlyAServiceDropsMarkerAndOwner) {
  KivDOMElement o = order(events({"A"}), {services({"X"})});
  dispatcher.changeSubscriberOrder(o);
  // Records of unnamed subscribers such as S are added again behind the named ones, but marker and
  // owner stay in the list only if the order names them.
  EXPECT_EQ(listOf(tag("A")), (Names{"X", "S"}));
}

TEST_F(Reorder, AServiceNamedTwiceIsDeliveredTwice) {
  KivDOMElement o = order(events({"A"}), {services({"X", "X"})});
  dispatcher.changeSubscriberOrder(o);
  // Two mentions give two records, and the record X had before is not added as a third.
  EXPECT_EQ(listOf(tag("A")), (Names{"X", "X", "S"}));
}

TEST_F(Reorder, ReAddedRecordsTakeTheActionElementsFlags) {
  KivDOMElement actions = events({"A"});
  // The attribute goes on the <A> child before order() moves that child into <Action>, because the
  // flags are read from there.
  KivDOMElement(actions.getFirstChild()).setAttribute(KivString("mode"), KivString("Asynchronous"));
  KivDOMElement o = order(actions, {element("Owner")});
  dispatcher.changeSubscriberOrder(o);
  // All three records carry the flag, also S and X, which the order does not name and which had no
  // flag before.
  EXPECT_EQ(listOf(tag("A")), (Names{"owner+a", "S+a", "X+a"}));
}

TEST_F(Reorder, ADroppedSingleRecordIsLogged) {
  // The level is raised to debug so that the message about the dropped subscriber, counted below,
  // is written.
  kivLogSetLevel(KIV_LOG_DEBUG);
  LogCapture log;
  KivDOMElement single = element("B");
  KivFilter none;
  // With 1 as the last argument the list is made of this one record, without marker and owner.
  dispatcher.subscribePrim(s, single, none, none, 1);
  EXPECT_EQ(listOf(tag("B")), Names{"S+m"});
  KivDOMElement o = order(events({"B", "NoList"}), {element("Owner")});
  dispatcher.changeSubscriberOrder(o);
  kivLogSetLevel(-2);
  // Unlike S in list A, this single record is not carried over as one of the rest: the owner named
  // in the order takes its place.
  EXPECT_EQ(listOf(tag("B")), Names{"owner"});
  EXPECT_EQ(listOf(tag("NoList")), Names{"none"}) << "an action without a list stays without";
  EXPECT_EQ(log.count("drops a subscriber"), 1);
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "S", "X"})) << "other lists stay";
}

TEST_F(Reorder, WithoutAnActionElementNothingChanges) {
  KivDOMElement o = element("SubscriberOrder");
  o.appendChild(element("Owner"));
  // The actions choose which lists are rebuilt, so without <Action> the <Owner> child applies to
  // none.
  dispatcher.changeSubscriberOrder(o);
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "S", "X"}));
}

// ---------------------------------------------------------------------------
// Start and stop.

TEST_F(Subscriptions, InitAndDestroyAreCounted) {
  KivObject s = recorder("S");
  dispatcher.subscribe(s, tag("A"));
  LogCapture log;
  // The fixture already holds the first init, so this one is counted as the second and the list
  // made above stays in use.
  KivDispatcher::init();
  EXPECT_TRUE(log.contains("Initializating KivDispatcher, invocation #2, for current process"));
  KivDispatcher::destroy();
  EXPECT_EQ(listOf(tag("A")), (Names{"marker", "owner", "S"})) << "a destroy above 1 only counts";

  // The last destroy frees everything; the next init starts afresh.
  dispatcher = KivDispatcher();
  // The count goes from 1 to 0 here, which frees the state. The test's own handle was emptied just
  // before.
  KivDispatcher::destroy();
  EXPECT_TRUE(log.contains("Destroying KivDispatcher"));
  EXPECT_EQ(kivDispatcherState(), nullptr);
  dispatcher.subscribe(s, tag("A"));  // no state: nothing happens
  // The surplus call is logged and does not take the count below zero: the next init is again
  // invocation #1.
  KivDispatcher::destroy();
  EXPECT_TRUE(log.contains("destroy without a matching init"));
  log.clear();
  KivDispatcher::init();
  EXPECT_TRUE(log.contains("Initializating KivDispatcher, invocation #1, for current process"));
  // The handle was emptied before the state went down, so a new one has to be fetched from the
  // process.
  dispatcher = KivProcess::getDispatcher();
  // Neither the subscription made before the last destroy nor the one tried without a state has
  // survived.
  EXPECT_EQ(listOf(tag("A")), Names{"none"});
}

}  // namespace
