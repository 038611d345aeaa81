// Publishing: the order of delivery, the calling states, the publishing
// flag, the meta-events and their carriers, filters, guaranteed files and
// the remote form.
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFilter.h>
#include <KivMemory.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>

#include "events/DispatcherTest.h"
#include "native/_KivTCPIP.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "support/TempFiles.h"

namespace {

using Names = std::vector<std::string>;

class Publishing : public DispatcherTest {
 protected:
  // Subscribes a listener to the meta action that runs fn with the
  // meta-event's parameters; answers the listener.
  KivObject listen(long metaAction, std::function<void(KivEvent &)> fn) {
    Recorder *real;
    KivObject l = recorder("meta", false, &real);
    // The action is put in place before the listener is subscribed, so the first meta-event
    // already finds it.
    real->then = std::move(fn);
    dispatcher.subscribe(l, metaAction);
    return l;
  }
  // The deliveries of other than the meta-events (which reach wildcard
  // subscribers and the owning service too).
  std::vector<Delivery> plain() {
    std::vector<Delivery> out;
    // take() leaves the journal filled: tests call calls() and then plain() and see the same
    // deliveries. A test with a second phase must therefore call journal.clear() in between.
    for (auto &d : journal.take())
      if (d.action != 0x40122 && d.action != 0x40123) out.push_back(d);
    return out;
  }
  Names calls() {
    Names out;
    for (auto const &d : plain()) out.push_back(d.who);
    return out;
  }
  // A filter whose root expression is <Exists><name/></Exists>, wrapped in
  // <Not> when negated.
  KivFilter exists(char const *name, bool negated = false) {
    // For example, exists("V", true) yields a filter that holds Not around Exists around V and
    // passes only while V is absent; without the flag, Exists hangs directly under the filter.
    KivFilter f(KivFactory::getObjectStatic(kivClassFilter, 0, 0L));
    KivDOMElement test = element("Exists");
    test.appendChild(element(name));
    if (negated) {
      KivDOMElement no = element("Not");
      no.appendChild(test);
      f.appendChild(no);
    } else {
      f.appendChild(test);
    }
    return f;
  }
};

TEST_F(Publishing, WildcardsOwnerThenSubscribersUntilTerminated) {
  KivObject w = recorder("W"), s1 = recorder("S1", true), s2 = recorder("S2");
  addService(7, "service7");
  long const a = tag("A");
  dispatcher.subscribe(w, 0x400e1L);
  dispatcher.subscribe(s1, a);
  dispatcher.subscribe(s2, a);
  KivEvent e(a);
  e.setOwner(7L);
  e.publish();
  auto got = plain();
  // S2 is missing because S1 was made as a terminating recorder. The flags checked below tell the
  // three stages apart: wildcard, then owner, then subscriber.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].who, "W");
  EXPECT_EQ(got[0].wildcards, 1);
  EXPECT_EQ(got[1].who, "service7");
  EXPECT_EQ(got[1].owner, 1);
  EXPECT_EQ(got[2].who, "S1");
  EXPECT_EQ(got[2].subscriber, 1);
  EXPECT_EQ(e.callingSubscriber(), 1);
  EXPECT_EQ(e.terminated(), 1);
}

TEST_F(Publishing, WithoutAListWildcardsThenTheOwner) {
  KivObject w = recorder("W");
  addService(7, "service7");
  dispatcher.subscribe(w, 0x400e1L);
  KivEvent e(tag("Unsubscribed"));
  e.setOwner(7L);
  e.publish();
  EXPECT_EQ(calls(), (Names{"W", "service7"}));
  EXPECT_EQ(plain()[1].owner, 1);
  // The event is left in the subscriber state even though the last one called was the owner, so
  // publishing puts the calling state back.
  EXPECT_EQ(e.callingSubscriber(), 1);

  journal.clear();
  KivObject stopper = recorder("Stop", true);
  // W has to go first; it would otherwise be called as well and spoil the expectation that Stop is
  // alone.
  dispatcher.unsubscribe(w);
  dispatcher.subscribe(stopper, 0x400e1L);
  KivEvent f(tag("Unsubscribed"));
  f.setOwner(7L);
  f.publish();
  EXPECT_EQ(calls(), Names{"Stop"}) << "a terminating wildcard keeps the owner out";

  journal.clear();
  // Stop is still subscribed as a wildcard at this point, so the empty result shows that action 0
  // passes over wildcards too.
  KivEvent(0L).publish();
  EXPECT_EQ(calls(), Names{}) << "action 0 reaches nobody";
}

TEST_F(Publishing, TheOwnerIsTheEventsWhenItsObjectHasNone) {
  addService(7, "service7");
  KivDOMElement o = element("O");  // service 0
  KivEvent e(tag("Unsubscribed"), o);
  // The temporary handle refers to the same event, so the service set through it belongs to e, as
  // getOwner() confirms on the next line.
  KivObject(e).setService(7L);
  EXPECT_EQ(e.getOwner(), 7);
  e.publish();
  EXPECT_EQ(calls(), Names{"service7"});
  journal.clear();
  KivObject s = recorder("S");
  dispatcher.subscribe(s, tag("Listed"));
  KivEvent listed(tag("Listed"), o);
  KivObject(listed).setService(7L);
  listed.publish();
  EXPECT_EQ(calls(), (Names{"service7", "S"})) << "through the owner record";
}

TEST_F(Publishing, TheObjectsPublishingFlagIsOffDuringDeliveryAndThenAsItWas) {
  Recorder *real;
  KivObject s = recorder("S", false, &real);
  // Starts at a value the flag never has, so a 0 afterwards proves both that the handler ran and
  // that the flag was off while it did.
  int seen = -1;
  real->then = [&](KivEvent &e) { seen = e.getEventObject().shouldPublish(); };
  dispatcher.subscribe(s, tag("A"));
  KivDOMElement o = element("O");
  KivEvent(tag("A"), o).publish();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(o.shouldPublish(), 1);
  o.disablePublish();
  KivEvent(tag("A"), o).publish();
  EXPECT_EQ(o.shouldPublish(), 0) << "off before, off after";
  // A publish that reaches nobody must also leave the flag alone. Both states are tried, off here
  // and on below.
  KivEvent(0L, o).publish();
  EXPECT_EQ(o.shouldPublish(), 0);
  o.enablePublish();
  KivEvent(0L, o).publish();
  EXPECT_EQ(o.shouldPublish(), 1);
}

TEST_F(Publishing, ThreeElementsPublishAndComeBack) {
  Recorder *real;
  KivObject s = recorder("S", false, &real);
  // The caller passes no parameters, so getParametersEx() creates them during delivery. The
  // three-element form then has to hand the new node back through its reference argument.
  real->then = [&](KivEvent &e) { e.getParametersEx().set(KivString("Answer"), 42L); };
  dispatcher.subscribe(s, tag("A"));
  KivDOMElement action = events({"A"}), object = element("O"), parameters;
  dispatcher.publish(action, object, parameters);
  ASSERT_EQ(calls(), Names{"S"});
  EXPECT_EQ(plain()[0].event.getEventObject(), object);
  ASSERT_NE(parameters.getRealObj(), nullptr) << "the parameters as the handlers left them";
  EXPECT_EQ(parameters.get(KivString("Answer")).getInteger(), 42);
  // The action element also comes back usable: its child still resolves to the action that was
  // published.
  EXPECT_EQ(action.getFirstChild().getNodeID(), tag("A"));
}

// ---------------------------------------------------------------------------
// Meta-events.

TEST_F(Publishing, TheIteratorShowsTheListInOrder) {
  KivObject s = recorder("S"), t = recorder("T");
  dispatcher.subscribe(s, tag("A"));
  dispatcher.subscribe(t, tag("A"));
  Names seen;
  int announcements = 0;
  KivObject l = listen(0x40122L, [&](KivEvent &meta) {
    ++announcements;
    KivSubscriberIterator *it = KivDispatcher::getSubscriberIterator(meta.getParameters());
    ASSERT_NE(it, nullptr);
    for (KivSubscriberCursor *c = it->first(); c; c = it->next()) {
      seen.push_back(describe(c->isPositionMarker(), 0, 0, c->getSubscriber()));
      EXPECT_EQ(c->getExtraObject(), nullptr);
      // Each cursor handed out by first() or next() is released by the caller. The release comes
      // before the loop's next(), so stepping on does not depend on the old cursor.
      c->release();
    }
  });
  KivEvent(tag("A")).publish();
  // The iterator shows the whole list, including the marker and the owner record, while calls()
  // below holds only S and T: those two records reach no recorder here.
  EXPECT_EQ(seen, (Names{"marker", "owner", "S", "T"}));
  EXPECT_EQ(announcements, 1);
  EXPECT_EQ(calls(), (Names{"S", "T"}));
  seen.clear();
  KivEvent(tag("NoList")).publish();
  EXPECT_EQ(announcements, 1) << "announced only for a list";
}

TEST_F(Publishing, EachDeliveryIsAnnouncedWithItsRecord) {
  KivObject s = recorder("S"), t = recorder("T");
  dispatcher.subscribe(s, tag("A"));
  dispatcher.subscribe(t, tag("A"));
  Names seen;
  int bare = 0;  // deliveries without a cursor: a meta action published directly
  KivObject l = listen(0x40123L, [&](KivEvent &meta) {
    KivSubscriberCursor *c = KivDispatcher::getSubscriberCursor(meta.getParameters());
    // A meta action published directly has no record behind it, so there is no cursor to find and
    // the listener must expect null.
    if (!c) {
      ++bare;
      return;
    }
    seen.push_back(describe(c->isPositionMarker(), 0, 0, c->getSubscriber()));
    EXPECT_EQ(meta.getEventObject().getRealObj() != nullptr, true);
  });
  KivEvent(tag("A")).publish();
  // Three announcements for a list of four records: the position marker is never delivered to and
  // so is not announced.
  EXPECT_EQ(seen, (Names{"owner", "S", "T"})) << "the owner record is a delivery too";
  EXPECT_EQ(bare, 0);
  seen.clear();
  // No one listens to this action in the test, and its publishing is not announced to the 0x40123
  // listener. Only the direct publish on the next line reaches that listener, which makes bare 1.
  KivEvent(0x40122L).publish();
  KivEvent(0x40123L).publish();
  EXPECT_EQ(seen, Names{}) << "meta actions announce nothing";
  EXPECT_EQ(bare, 1) << "the listener gets the direct one itself";
}

TEST_F(Publishing, CarriersResolveOnlyDuringTheMetaPublishOnItsThread) {
  KivObject s = recorder("S");
  dispatcher.subscribe(s, tag("A"));
  KivDOMElement kept, copy;
  // Each flag starts as the opposite of what is expected, so a listener that never ran fails the
  // test instead of passing it.
  bool during = false, elsewhere = true, wrongKind = true;
  KivObject l = listen(0x40122L, [&](KivEvent &meta) {
    kept = meta.getParameters();
    // A deep clone made while the numbers are still valid. It is tried after the publish, to show
    // that copying the parameters does not extend the life of what they refer to.
    copy = KivDOMElement(kept.cloneNode(1));
    during = KivDispatcher::getSubscriberIterator(kept) != nullptr &&
             KivDispatcher::getDeliveryStack(kept) != nullptr;
    wrongKind = KivDispatcher::getSubscriberCursor(kept) != nullptr;
    // The other thread starts and ends inside the handler, while the meta publish is still going
    // on. Its null can therefore come only from the thread being a different one, not from the
    // publish being over.
    std::thread other([&] { elsewhere = KivDispatcher::getSubscriberIterator(kept) != nullptr; });
    other.join();
  });
  KivEvent(tag("A")).publish();
  EXPECT_TRUE(during);
  EXPECT_FALSE(elsewhere) << "another thread";
  EXPECT_FALSE(wrongKind);
  ASSERT_NE(kept.getRealObj(), nullptr);
  EXPECT_EQ(KivDispatcher::getSubscriberIterator(kept), nullptr) << "after the meta publish";
  EXPECT_EQ(KivDispatcher::getDeliveryStack(copy), nullptr) << "a copy carries dead numbers";
  KivDOMElement madeUp = element("Parameters");
  // Numbers that no publish has handed out, including zero and a negative one, must answer null
  // just as an expired carrier does.
  for (long n : {1L, 0x12345678L, -1L, 0L}) {
    madeUp.set(0x40124L, n);
    EXPECT_EQ(KivDispatcher::getSubscriberIterator(madeUp), nullptr) << n;
  }
  EXPECT_EQ(KivDispatcher::getSubscriberIterator(KivDOMElement()), nullptr);
}

TEST_F(Publishing, ANestedPublishStacksTheOuterRecordFirst) {
  Recorder *outerReal;
  KivObject outer = recorder("Outer", false, &outerReal), inner = recorder("Inner");
  // Publishing B inside Outer's handler keeps A's delivery to Outer unfinished, so its record
  // stays on the stack for as long as B is being delivered.
  outerReal->then = [&](KivEvent &) { KivEvent(tag("B")).publish(); };
  dispatcher.subscribe(outer, tag("A"));
  dispatcher.subscribe(inner, tag("B"));
  std::vector<Names> stacks;
  KivObject l = listen(0x40123L, [&](KivEvent &meta) {
    KivDeliveryStack *stack = KivDispatcher::getDeliveryStack(meta.getParameters());
    ASSERT_NE(stack, nullptr);
    Names here;
    for (KivSubscriberCursor *c = stack->first(); c; c = stack->next()) {
      here.push_back(describe(c->isPositionMarker(), 0, 0, c->getSubscriber()));
      c->release();
    }
    stacks.push_back(here);
  });
  KivEvent(tag("A")).publish();
  // Announced before its record is pushed; the listener's own delivery is
  // on top.
  ASSERT_EQ(stacks.size(), 4u);  // owner A, Outer, owner B, Inner
  // Owner A and Outer are announced while no other delivery is under way, so only the listener's
  // own record shows. When owner B and Inner follow, Outer is still running and its record lies
  // below.
  EXPECT_EQ(stacks[0], Names{"meta"});
  EXPECT_EQ(stacks[1], Names{"meta"});
  EXPECT_EQ(stacks[2], (Names{"Outer", "meta"}));
  EXPECT_EQ(stacks[3], (Names{"Outer", "meta"}));
  EXPECT_EQ(calls(), (Names{"Outer", "Inner"}));
}

TEST_F(Publishing, ADirectPublishWithoutListenersAllocatesNothing) {
  KivObject s = recorder("S");
  dispatcher.subscribe(s, tag("A"));
  KivEvent e(tag("A"));
  // One publish goes ahead of the measurement, so that anything set up on first use is not
  // counted. The loop reuses the same event for a similar reason: making events is not what is
  // measured.
  e.publish();
  journal.clear();
  gJournal = nullptr;  // the journal itself allocates
  // Read only after the journal is switched off, and compared for equality: a single allocation in
  // a thousand publishes is enough to fail.
  unsigned long const before = KivMemory::getStatistic(3);
  for (int i = 0; i < 1000; ++i) e.publish();
  EXPECT_EQ(KivMemory::getStatistic(3), before);
  gJournal = &journal;
}

// ---------------------------------------------------------------------------
// Filters.

TEST_F(Publishing, AFilteredRecordIsSkippedWithoutTheTerminatedTest) {
  KivObject s1 = recorder("S1"), s2 = recorder("S2");
  KivDOMElement e = element("A");
  KivFilter failing = exists("Missing"), none;
  dispatcher.subscribePrim(s1, e, failing, none, 1);
  dispatcher.subscribe(s2, tag("A"));
  EXPECT_EQ(listOf(tag("A")), (Names{"S1+m", "S2"}));
  KivEvent ev(tag("A"), element("O"));
  // The event is terminated before it is published. If the terminated test also ran after a
  // filtered record, the walk would end at S1 and S2 would never be called.
  ev.terminatedBy(1);
  ev.publish();
  EXPECT_EQ(calls(), Names{"S2"}) << "the skip does not stop, the delivery does";
}

TEST_F(Publishing, ParametersFiltersSeeTheParametersAsTheyWereAtTheStart) {
  Recorder *real;
  KivObject s1 = recorder("S1", false, &real), s2 = recorder("S2"), s3 = recorder("S3");
  real->then = [](KivEvent &e) { e.getParametersEx().set(KivString("V"), 1L); };
  KivDOMElement a = events({"A"});
  KivFilter none, hasV = exists("V"), noV = exists("V", true);
  dispatcher.subscribe(s1, a, none, none);
  dispatcher.subscribe(s2, a, none, hasV);
  dispatcher.subscribe(s3, a, none, noV);
  // The event has no parameters at the start, so the filters judge an empty node although S1's
  // handler adds V on the way: hasV keeps S2 out and noV lets S3 in.
  KivEvent ev(tag("A"));
  ev.publish();
  EXPECT_EQ(calls(), (Names{"S1", "S3"})) << "an empty node for later filters too";

  // Parameters that exist are the same node: a handler's additions count.
  journal.clear();
  KivEvent withParameters(tag("A"));
  // Called only for its effect: the node now exists before the publish. S1's V lands in the very
  // node the later filters look at, so the outcome turns round: S2 passes and S3 is skipped.
  withParameters.getParametersEx();
  withParameters.publish();
  EXPECT_EQ(calls(), (Names{"S1", "S2"}));
}

// ---------------------------------------------------------------------------
// Guaranteed delivery.

class Guaranteed : public Publishing {
 protected:
  void SetUp() override {
    Publishing::SetUp();
    home_ = std::filesystem::current_path();
    dir_ = makeTempDir("/tmp", "guaranteed");
    ASSERT_FALSE(dir_.empty());
    // The guaranteed files go to the current folder, so the test moves into an empty one of its
    // own. This affects the whole process, hence the remembered home_.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The process leaves the folder before it is deleted; otherwise later tests would start in a
    // current folder that no longer exists.
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
    Publishing::TearDown();
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (auto const &entry : std::filesystem::directory_iterator(dir_))
      out.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so sorting keeps the result the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The list's marker and owner record take the first subscription's
  // flags: a plain first subscription keeps them plain.
  KivObject subscribeGuaranteed(char const *name, char const *action) {
    KivObject none;
    dispatcher.subscribe(none, tag(action));
    KivObject s = recorder(name);
    KivDOMElement holder = element("Events");
    KivDOMElement e = element(action);
    e.setAttribute(KivString("guaranteed"), KivString("TRUE"));
    holder.appendChild(e);
    dispatcher.subscribe(s, holder);
    return s;
  }
  std::filesystem::path home_;
  std::string dir_;
};

std::regex const kDateName(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z(-\d+)?)");

TEST_F(Guaranteed, TheEventIsWrittenInsteadOfDelivered) {
  KivObject s = subscribeGuaranteed("S", "A");
  KivDOMElement o = element("O");
  o.set(KivString("V"), 5L);
  KivEvent e(tag("A"), o);
  e.publish();
  EXPECT_EQ(calls(), Names{}) << "never called";
  auto names = files();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], kDateName)) << names[0];
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "/" + names[0]).c_str(), &st), 0);
  // Read and write for the owner and nothing for anyone else, since the file holds the whole
  // event.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file is the event's plain written form, byte for byte, so it can be parsed back into an
  // event.
  EXPECT_EQ(readWholeFile(dir_ + "/" + names[0]), write(e));
}

TEST_F(Guaranteed, ManyInOneMillisecondStayApartAndWhole) {
  KivObject s = subscribeGuaranteed("S", "A");
  // The loop is quick enough for several events to share a millisecond, which is when the numbered
  // ending has to keep them apart.
  for (long i = 0; i < 50; ++i) {
    KivDOMElement o = element("O");
    o.set(KivString("N"), i);
    KivEvent(tag("A"), o).publish();
  }
  auto names = files();
  ASSERT_EQ(names.size(), 50u) << "no temporary file left, none lost";
  std::set<long> numbers;
  for (auto const &n : names) {
    EXPECT_TRUE(std::regex_match(n, kDateName)) << n;
    KivDOMElement root = parse(readWholeFile(dir_ + "/" + n));
    ASSERT_NE(root.getRealObj(), nullptr) << n;
    KivDOMElement object(KivDOMElement(root.getFirstChild(7)).getNextSibling(7));
    // The set swallows repeats. Fifty files with fifty different numbers mean that each event is
    // in exactly one file and that none overwrote another.
    numbers.insert(object.get(KivString("N")).getInteger());
  }
  EXPECT_EQ(numbers.size(), 50u);
}

TEST_F(Guaranteed, AFolderThatCannotBeWrittenIsLoggedAndTheNextRecordStillRuns) {
  KivObject g = subscribeGuaranteed("G", "A");
  KivObject s = recorder("S");
  dispatcher.subscribe(s, tag("A"));
  // Works only while the folder is empty, which it is because nothing has been published yet. From
  // here on a file cannot be created in the current folder.
  std::filesystem::remove(dir_);  // the current folder is gone
  LogCapture log;
  KivEvent(tag("A")).publish();
  EXPECT_TRUE(log.contains("guaranteed event not written"));
  // S stands behind G in the list, so its delivery shows that the failed write did not stop the
  // walk. G itself is not called as a substitute for the file.
  EXPECT_EQ(calls(), Names{"S"});
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1) << "nothing on the error stack";
  std::filesystem::create_directory(dir_);
}

// ---------------------------------------------------------------------------
// Remote publishing to a port where nobody listens.

TEST_F(Publishing, RemotePublishingToNobodyReportsNoConnection) {
  KivMemHandle context = 0;
  ASSERT_EQ(_KivTCPIPLoad(nullptr, nullptr, &context), 0);
  _KIV_TCP_CONNBLK listener{};
  // Port 0 lets the system choose a free port, so the number has to be asked for afterwards.
  // Listening and closing again yields a port that very probably has no listener.
  ASSERT_EQ(_KivTCPIPListen(context, 0, nullptr, &listener, 0), 0);
  unsigned short port = 0;
  ASSERT_EQ(_KivTCPIPLocalAddress(&listener, nullptr, &port), 0);
  // The port is free again: a connect is refused.
  _KivTCPIPClose(&listener);
  _KivTCPIPUnload(&context);
  LogCapture log;
  KivEvent e(tag("A"));
  dispatcher.publish(KivString("127.0.0.1"), port, e);
  EXPECT_EQ(e.getResponse().getRealObj(), nullptr) << "the event is left as it was";
  EXPECT_EQ(e.getActionID(), tag("A"));
  KivThread &thread = KivProcess::getCurrThread();
  // Unlike a guaranteed file that cannot be written, a failed remote publish does go on the
  // thread's error stack, with host, port and reason in the error object.
  EXPECT_EQ(thread.errorOK(), 0);
  EXPECT_EQ(text(thread.getErrorName()), "RemotePublishFailed");
  KivDOMElement entry = thread.getErrorObject();
  EXPECT_EQ(text(entry.get(KivString("Host")).getString()), "127.0.0.1");
  EXPECT_EQ(entry.get(KivString("Port")).getInteger(), port);
  EXPECT_EQ(text(entry.get(KivString("String")).getString()), "no connection");
  EXPECT_EQ(
      log.count("Remote publish to 127.0.0.1:" + std::to_string(port) + " failed: no connection"),
      1);
  // The error belongs to the thread and not to the test, so it would otherwise still be there for
  // the next test on this thread.
  thread.clearErrors();
}

}  // namespace
