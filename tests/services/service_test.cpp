// Services: loading service libraries on first use, the kinds of service
// and how events are routed to them, the module record, and the factory's
// loading of a service's classes.
#include <KivCredential.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivList.h>
#include <KivService.h>
#include <KivServiceBase.h>
#include <KivServices.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "events/KivRConnectionEntry.h"
#include "events/RemotePeer.h"
#include "net/KivTCPStreamInternals.h"
#include "services/KivRService.h"
#include "services/ServiceTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "xml/KivRDOMWriter.h"

namespace {

// Opens counted, for the tests of loads that must not open again.
std::atomic<int> gOpens{0};
// Installed by SetUp in place of the normal open, to which it forwards. It counts attempts,
// including failed ones, so a count of 0 shows that a name was turned down before any open, and an
// unchanged count shows that a library was reused.
long countingOpen(char const *path, long options, KivModule *out, char *message, size_t size) {
  gOpens.fetch_add(1);
  return kivLibraryLoadEx(path, options, out, message, size);
}

// A subscriber that keeps each event it gets (and a copy of its
// parameters as they arrived).
class Recorder : public KivRObject {
 public:
  // The deep copy is taken before onEvent runs, because the hook may change the parameters. An
  // event without parameters adds an empty handle, so that events and seen keep matching indexes.
  void eventHandler(KivEvent &event) override {
    events.push_back(event);
    KivDOMElement parameters = event.getParameters();
    seen.push_back(parameters.getRealObj() != nullptr ? KivDOMElement(parameters.cloneNode(1))
                                                      : KivDOMElement());
    if (onEvent) onEvent(event);
  }
  std::vector<KivEvent> events;
  std::vector<KivDOMElement> seen;
  std::function<void(KivEvent &)> onEvent;
};

// Index of the first captured line holding text at or after from; -1 none.
int lineOf(LogCapture const &log, std::string const &text, int from = 0) {
  std::vector<std::string> lines = log.lines();
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return -1;
}

// Common ground for the tests: configure builds a service list from XML, eventFor makes an event
// for a named service, and the results are read from the service's kind and handler, the captured
// log and the echo library's probes. Library opens are counted on top of what ServiceTest
// provides.
class Services : public ServiceTest {
 protected:
  // Parses with a plain parser from the factory, unlike the fixture's parse, so dt="Service",
  // "Services" and "Credential" make ordinary elements here. Gives an empty handle when no
  // document could be built.
  KivDOMElement parseUntrusted(std::string const &xml) {
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    KivBinary in(KivFactory::getObjectStatic(kivClassBinary, 0L));
    std::vector<signed char> bytes(xml.begin(), xml.end());
    in.write(bytes.data(), 0, static_cast<long>(bytes.size()));
    in.close();
    KivDOMDocument d = parser.buildObjects(in);
    return d.getRealObj() != nullptr ? d.getDocumentElement() : KivDOMElement();
  }
  void SetUp() override {
    ServiceTest::SetUp();
    gOpens.store(0);
    // The setter hands back the function it replaces. TearDown must reinstall that one, or later
    // tests would go on opening through this counter.
    previousOpen = kivServiceSetModuleOpen(&countingOpen);
  }
  void TearDown() override {
    kivServiceSetModuleOpen(previousOpen);
    ServiceTest::TearDown();
  }
  // A new recorder subscribed to action (the dispatcher keeps it).
  Recorder &record(char const *action) {
    Recorder *r = new Recorder();
    // The local handle ends with this method; the returned reference stays usable because the
    // dispatcher keeps the recorder while it is subscribed.
    KivObject handle(static_cast<KivBridgeToObject *>(r));
    KivProcess::getDispatcher().subscribe(handle, tag(action));
    return *r;
  }
  static KivRService *real(KivService &s) { return kivDOMReal<KivRService>(s); }
  // An empty service handle gives 0 instead of being dereferenced.
  static int kindOf(KivService &s) { return real(s) != nullptr ? real(s)->_kindNow() : 0; }

  KivServiceModuleOpen previousOpen = nullptr;
};

// ---------------------------------------------------------------------------
// Library services.

TEST_F(Services, FirstEventLoadsTheLibraryAndTheHandlerAnswers) {
  configure("<Echo dt=\"Service\">" + echoLibrary() + "</Echo>");
  KivService echo = service("Echo");
  ASSERT_NE(echo.getRealObj(), nullptr);
  EXPECT_EQ(echo.getService(), tag("Echo"));  // set at the end of the parse
  // Parsing the configuration loads nothing; the library is opened when the first event arrives.
  EXPECT_EQ(kindOf(echo), kivServiceUnloaded);
  EXPECT_EQ(echo.getHandler().getRealObj(), nullptr);

  LogCapture log;
  KivEvent event = eventFor("Echo", "Echo");
  event.publish();
  KivDOMElement response = event.getResponse();
  ASSERT_NE(response.getRealObj(), nullptr);
  EXPECT_EQ(response.getNodeName().equals(KivString("Echo")), 1);
  EXPECT_EQ(response.getFirstChild().getNodeName().equals(KivString("Note")), 1);
  EXPECT_NE(response.getFirstChild(), event.getEventObject());  // a copy

  // Each search starts at the line found by the one before, and the comparisons below then prove
  // the order: name, path, loaded, initialise function.
  int const a = lineOf(log, "Loading service: Echo");
  int const b = lineOf(log, "     Using: " + echoPath(), a);
  int const c = lineOf(log, "    Service Loaded", b);
  int const d = lineOf(log, "Loading init Func: Init", c);
  EXPECT_GE(a, 0);
  EXPECT_GT(b, a);
  EXPECT_GT(c, b);
  EXPECT_GT(d, c);
  EXPECT_FALSE(log.contains("Failed"));
  EXPECT_EQ(echoProbe("EchoLastVersion"), 0);  // no "Fname": Init, version 0
  EXPECT_EQ(kindOf(echo), kivServiceLibrary);
  EXPECT_NE(echo.getHandler().getRealObj(), nullptr);
  EXPECT_EQ(gOpens.load(), 1);

  // Loaded: no loading line, no open.
  log.clear();
  KivEvent second = eventFor("Echo", "Echo");
  second.publish();
  EXPECT_NE(second.getResponse().getRealObj(), nullptr);
  EXPECT_FALSE(log.contains("Loading"));
  EXPECT_EQ(gOpens.load(), 1);
  EXPECT_EQ(echoProbe("EchoEchoes"), 2);

  // A validation reaches the handler's validate.
  KivEvent check = eventFor("Echo", "Echo");
  // Validation takes another way through the handler than publishing: the validation count becomes
  // 1 while the echo count stays at 2.
  check.validate();
  EXPECT_EQ(check.isValid(), 1);
  EXPECT_EQ(echoProbe("EchoValidations"), 1);
  EXPECT_EQ(echoProbe("EchoEchoes"), 2);

  // "LibraryHandle" shows a token, not the module.
  KivDOMElement shown = KivDOMElement(echo).get(KivString("LibraryHandle"));
  ASSERT_NE(shown.getRealObj(), nullptr);
  long long const token = shown.getLong();
  EXPECT_NE(token, 0);
  // RTLD_NOLOAD opens nothing new. It returns the handle of a library that is already mapped,
  // which is the very value the token must not reveal. It still adds a reference, hence the
  // dlclose below.
  void *module = dlopen(echoPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(static_cast<uint64_t>(token), reinterpret_cast<uint64_t>(module));
  // The low halves are compared as well, because a token cut from the handle would differ from it
  // in full width and still give half of it away.
  EXPECT_NE(static_cast<uint32_t>(token),
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module)));
  dlclose(module);
}

// When the name as given does not load, its last part is tried beside the kiv library. So
// "/nonexistent/libkivecho.so" ends up as the libkivecho.so next to the test program.
TEST_F(Services, LibraryNameIsRetriedInTheFolderOfTheKivLibrary) {
  // The test program holds the kiv library's code; libkivecho.so is beside it.
  for (char const *name : {"libkivecho.so", "/nonexistent/libkivecho.so"}) {
    SCOPED_TRACE(name);
    // A new list for each name, so the second round begins with an unloaded service again.
    configure(std::string("<Echo dt=\"Service\"><Library>") + name + "</Library></Echo>");
    LogCapture log;
    KivEvent event = eventFor("Echo", "Echo");
    event.publish();
    EXPECT_NE(event.getResponse().getRealObj(), nullptr);
    KivService echo = service("Echo");
    EXPECT_EQ(kindOf(echo), kivServiceLibrary);
    EXPECT_FALSE(log.contains("Failed"));
  }
}

struct InitCase {
  char const *children;  // besides the library
  char const *present;   // a line that must be logged ("" none)
  char const *absent;    // a line that must not be ("" none)
  bool loaded;
  long version;  // what the initialise function was given (-1: not called)
};

// "Fname" wins over "InitializeFunctionName" when both are present, and a missing version
// attribute means 0. A function that is not found is reported differently by version: "Failed to
// load function" for version 0, "Failed to initialize service" for version 2. A version 1 function
// that is found but refuses gives the second message too.
TEST_F(Services, InitialiseFunctionsByNameAndVersion) {
  InitCase const cases[] = {
      {"<Fname version=\"1\">EchoInit</Fname>", "Loading init Func: EchoInit", "Failed", true, 1},
      {"<InitializeFunctionName version=\"1\">EchoInit</InitializeFunctionName>",
       "Loading init Func: EchoInit", "Failed", true, 1},
      {"<Fname>Init</Fname><InitializeFunctionName version=\"1\">EchoInit</InitializeFunctionName>",
       "Loading init Func: Init", "Failed", true, 0},
      {"<Fname version=\"2\">NoSuchInit</Fname>", "Failed to initialize service (NoSuchInit)",
       "Failed to load function", false, -1},
      {"<Fname>NoSuchInit</Fname>", "Failed to load function NoSuchInit, error=0 (",
       "Failed to initialize", false, -1},
      {"<Fname version=\"1\">EchoInit</Fname><Refuse/>", "Failed to initialize service (EchoInit)",
       "Failed to load function", false, 1},
  };
  for (InitCase const &c : cases) {
    SCOPED_TRACE(c.children);
    // Resets the probes, so that -1 for the last version means "not called in this case" and not a
    // value left by the case before.
    echoReset();
    configure("<Echo dt=\"Service\">" + echoLibrary() + c.children + "</Echo>");
    LogCapture log;
    KivEvent event = eventFor("Echo", "Echo");
    event.publish();
    KivService echo = service("Echo");
    EXPECT_TRUE(log.contains(c.present));
    if (*c.absent != '\0') {
      EXPECT_FALSE(log.contains(c.absent));
    }
    EXPECT_EQ(kindOf(echo), c.loaded ? kivServiceLibrary : kivServiceUnloaded);
    EXPECT_EQ(echo.getHandler().getRealObj() != nullptr, c.loaded);
    EXPECT_EQ(event.getResponse().getRealObj() != nullptr, c.loaded);
    EXPECT_EQ(echoProbe("EchoLastVersion"), c.version);
    // This also covers the refusing case: the function was called with the service's ID before it
    // declined, even though the service stays unloaded.
    if (c.version == 1) {
      EXPECT_EQ(echoProbe("EchoLastService"), tag("Echo"));
    }
    if (!c.loaded) {
      // The library stays loaded: the next event reuses it, logging the same.
      EXPECT_TRUE(KivDOMElement(echo).get(KivString("LibraryHandle")).getRealObj() != nullptr);
      // The counter runs on through all cases, so the check compares it with its value just before
      // the second event instead of with a fixed number.
      int const opens = gOpens.load();
      log.clear();
      KivEvent again = eventFor("Echo", "Echo");
      again.publish();
      EXPECT_EQ(gOpens.load(), opens);
      EXPECT_TRUE(log.contains(c.present));
      EXPECT_EQ(kindOf(echo), kivServiceUnloaded);
    }
  }
}

TEST_F(Services, VersionOneKeepsItsRecord) {
  configure("<Echo dt=\"Service\">" + echoLibrary() +
            "<Fname version=\"1\">EchoInit</Fname></Echo>");
  KivEvent event = eventFor("Echo", "Echo");
  event.publish();
  // The record is stored under the service's own tag, and the echo library's initialise function
  // has filled it in by the time the event returns.
  KivServiceBase_UserData *record = KivServiceBase_getUserData(tag("Echo"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->initialised, 1);
  EXPECT_EQ(record->refCount, 1);
  // A destroyed service loads again: the initialise function runs again and
  // tells it from the first start by the record.
  KivService echo = service("Echo");
  // destroy drops the handler and the kind but does not count the record down: refCount is still 1
  // when the second start raises it to 2.
  echo.destroy();
  EXPECT_EQ(kindOf(echo), kivServiceUnloaded);
  EXPECT_EQ(echo.getHandler().getRealObj(), nullptr);
  KivEvent again = eventFor("Echo", "Echo");
  again.publish();
  EXPECT_NE(again.getResponse().getRealObj(), nullptr);
  EXPECT_EQ(record->refCount, 2);
  EXPECT_EQ(echoProbe("EchoInitCalls"), 2);
  EXPECT_EQ(gOpens.load(), 1);  // the module record is kept by destroy
}

TEST_F(Services, EventsToAServiceBeingLoadedByItsOwnThreadAreDropped) {
  // The initialise function publishes to its own service: init, entered
  // again on the loading thread, returns at once (the event goes nowhere)
  // instead of loading again.
  configure("<Echo dt=\"Service\">" + echoLibrary() +
            "<Fname version=\"1\">EchoInit</Fname><PublishOnInit/></Echo>");
  LogCapture log;
  KivEvent event = eventFor("Echo", "Echo");
  event.publish();
  // The outer event is still answered, since its delivery goes on once the load it started has
  // finished.
  EXPECT_NE(event.getResponse().getRealObj(), nullptr);
  EXPECT_EQ(echoProbe("EchoEarlyAnswered"), 0);
  EXPECT_EQ(echoProbe("EchoInitCalls"), 1);
  EXPECT_EQ(log.count("Loading service: Echo"), 1);
}

TEST_F(Services, MissingLibraryFailsOnEveryEvent) {
  configure("<None dt=\"Service\"><Library>libkivnone.so</Library></None>");
  LogCapture log;
  // A failure is not remembered. The second event tries the load again, which is why the message
  // is expected twice.
  for (int i = 0; i < 2; ++i) {
    KivEvent event = eventFor("Echo", "None");
    event.publish();
    EXPECT_EQ(event.getResponse().getRealObj(), nullptr);
  }
  EXPECT_EQ(log.count("Failed to load: libkivnone.so, error=0 ("), 2);
  KivService none = service("None");
  EXPECT_EQ(kindOf(none), kivServiceUnloaded);
  EXPECT_EQ(none.getHandler().getRealObj(), nullptr);
  EXPECT_EQ(KivDOMElement(none).get(KivString("LibraryHandle")).getRealObj(), nullptr);
}

TEST_F(Services, LibraryNamesThatNameNoFileAreRefused) {
  // Longer than a native path, and a unit above 0xFF: failed loads, never
  // cut or narrowed to another name.
  std::string const longName(300, 'a');
  configure("<Long dt=\"Service\"><Library>" + longName + "</Library></Long>");
  LogCapture log;
  KivEvent event = eventFor("Echo", "Long");
  event.publish();
  EXPECT_EQ(log.count("Failed to load: " + longName + ", error=0 ("), 1);
  EXPECT_EQ(gOpens.load(), 0);

  // The failed load left the service unloaded, so the changed library text is read when the next
  // event arrives.
  KivService wide = service("Long");
  KivDOMElement library = KivDOMElement(wide).get(KivString("Library"));
  // 0x4E01 cut to one byte would be 0x01 and so name a different file. The name is refused
  // instead, and the log shows a question mark for the unit. The final 0 ends the string.
  unsigned short units[] = {'l', 'i', 'b', 0x4E01, '.', 's', 'o', 0};
  library.setString(KivString(units));
  log.clear();
  KivEvent second = eventFor("Echo", "Long");
  second.publish();
  EXPECT_EQ(log.count("Failed to load: lib?.so, error=0 ("), 1);
  EXPECT_EQ(gOpens.load(), 0);
}

TEST_F(Services, EmptyLibraryTextEndsInit) {
  // An empty "Library" element makes init return before it reaches the open, so the count stays at
  // 0.
  configure("<E dt=\"Service\"><Library/></E>");
  LogCapture log;
  KivService e = service("E");
  e.init();
  EXPECT_EQ(kindOf(e), kivServiceUnloaded);
  EXPECT_EQ(gOpens.load(), 0);
}

TEST_F(Services, LibraryWinsOverJavaClass) {
  // With both ways of running the service configured, init takes the library and leaves the Java
  // class aside.
  configure("<Echo dt=\"Service\">" + echoLibrary() + "<JavaClass>a.B</JavaClass></Echo>");
  KivService echo = service("Echo");
  echo.init();
  EXPECT_EQ(kindOf(echo), kivServiceLibrary);
}

// ---------------------------------------------------------------------------
// The module record.

TEST_F(Services, ForgedLibraryHandleIsDropped) {
  // A handle written in the configuration is no module. The parse removes the element, and freeing
  // then reports KIV_ERR_LIBRARY without using the number 12345.
  configure("<S dt=\"Service\"><LibraryHandle>12345</LibraryHandle></S>");
  KivService s = service("S");
  ASSERT_NE(s.getRealObj(), nullptr);
  EXPECT_EQ(KivDOMElement(s).get(KivString("LibraryHandle")).getRealObj(), nullptr);
  EXPECT_EQ(kivServiceHasModule(s), 0);
  EXPECT_EQ(kivServiceFreeModule(s), KIV_ERR_LIBRARY);
}

TEST_F(Services, CloneHoldsNoModuleAndTransferMovesIt) {
  configure("<Echo dt=\"Service\">" + echoLibrary() +
            "<Fname version=\"1\">EchoInit</Fname></Echo><Next dt=\"Service\"/>");
  KivService echo = service("Echo");
  echo.init();
  ASSERT_EQ(kivServiceHasModule(echo), 1);

  // Even a deep clone starts unloaded and without the module, so a module has one holder at a time
  // and cannot be released twice through copies.
  KivService clone(KivDOMElement(echo).cloneNode(1));
  ASSERT_NE(clone.getRealObj(), nullptr);
  EXPECT_EQ(kivServiceHasModule(clone), 0);
  EXPECT_EQ(kindOf(clone), kivServiceUnloaded);
  EXPECT_EQ(clone.getHandler().getRealObj(), nullptr);

  KivService next = service("Next");
  // The module, its shown handle and the library kind move to the target. Afterwards both services
  // answer the same handler, but only "Next" can release the module.
  EXPECT_EQ(kivServiceTransfer(echo, next), 1);
  EXPECT_EQ(kivServiceHasModule(echo), 0);
  EXPECT_EQ(kivServiceHasModule(next), 1);
  EXPECT_EQ(KivDOMElement(echo).get(KivString("LibraryHandle")).getRealObj(), nullptr);
  EXPECT_NE(KivDOMElement(next).get(KivString("LibraryHandle")).getRealObj(), nullptr);
  EXPECT_EQ(kindOf(next), kivServiceLibrary);
  EXPECT_EQ(next.getHandler().getRealObj(), echo.getHandler().getRealObj());
  KivService none;
  // An empty source moves nothing and is reported as 0.
  EXPECT_EQ(kivServiceTransfer(none, next), 0);

  // What unloading uses: the destroy function, then the module's release.
  EXPECT_EQ(kivServiceInitVersion(next), 0);  // "Next" has no "Fname"
  // The version is read from the service's own configuration, not from the module, so it is still
  // 1 after the module has gone to "Next".
  EXPECT_EQ(kivServiceInitVersion(echo), 1);
  EXPECT_NE(kivServiceGetProc(next, "EchoDestroy"), nullptr);
  EXPECT_EQ(kivServiceGetProc(next, "NoSuchDestroy"), nullptr);
  // Functions are looked up in the module that the service itself holds. Echo has given its module
  // away, so it gets null although the library is still mapped.
  EXPECT_EQ(kivServiceGetProc(echo, "EchoDestroy"), nullptr);
  EXPECT_EQ(kivServiceFreeModule(next), 0);
  EXPECT_EQ(kivServiceHasModule(next), 0);
  EXPECT_EQ(KivDOMElement(next).get(KivString("LibraryHandle")).getRealObj(), nullptr);
  // The mapping stays (objects of its classes may outlive the service).
  void *still = dlopen(echoPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  if (still != nullptr) dlclose(still);
}

TEST_F(Services, ReplacedOpenRefusesEveryLoad) {
  // Replaces countingOpen for this test. A replacement must follow the same contract: set the
  // module to null on failure, write its reason within the given size and return an error. The
  // reason then appears in brackets in the log line.
  kivServiceSetModuleOpen([](char const *, long, KivModule *out, char *message, size_t size) {
    *out = nullptr;
    std::snprintf(message, size, "refused");
    return KIV_ERR_LIBRARY;
  });
  configure("<Echo dt=\"Service\">" + echoLibrary() + "</Echo>");
  LogCapture log;
  KivService echo = service("Echo");
  echo.init();
  EXPECT_EQ(kindOf(echo), kivServiceUnloaded);
  EXPECT_EQ(log.count("Failed to load: " + echoPath() + ", error=0 (refused)"), 1);
}

// ---------------------------------------------------------------------------
// Loading through the factory and the service's actions.

TEST_F(Services, RegisteredClassLoadsItsService) {
  configure(
      "<Echo dt=\"Service\">" + echoLibrary() +
      "<Fname version=\"1\">EchoInit</Fname><RegisterClass><EchoNote/></RegisterClass></Echo>");
  KivService echo = service("Echo");
  // The actions register EchoNote as a class of this service but do not load the library, as the
  // next check shows.
  kivServiceDoActions(echo, 1);
  EXPECT_EQ(kindOf(echo), kivServiceUnloaded);
  // The factory finds that EchoNote belongs to the Echo service, loads that service and then makes
  // the object. Asking for an object is therefore enough to start a service.
  KivObject note = KivFactory::getObjectStatic(KivString("EchoNote"), 0L);
  ASSERT_NE(note.getRealObj(), nullptr);
  EXPECT_EQ(note.getClassID(), tag("EchoNote"));
  EXPECT_EQ(kindOf(echo), kivServiceLibrary);
  // A class of a service that is not in the list loads nothing.
  KivFactory::registerClass(tag("OrphanNote"), tag("Nobody"));
  EXPECT_EQ(KivFactory::getObjectStatic(KivString("OrphanNote"), 0L).getRealObj(), nullptr);
}

TEST_F(Services, PreloadLoadsAtOnceOrThroughItsEvent) {
  // Parsed with the actions on: "Preload" loads at the end of the parse.
  configure("<Echo dt=\"Service\">" + echoLibrary() + "<Preload/></Echo>", true);
  KivService echo = service("Echo");
  EXPECT_EQ(kindOf(echo), kivServiceLibrary);

  // Without them, doKivActions (0) publishes "Preload", whose delivery to
  // the owning service loads it.
  configure("<Later dt=\"Service\">" + echoLibrary() + "<Preload/></Later>");
  // This second service lists the same library, but without the actions the parse leaves "Preload"
  // unserved.
  KivService later = service("Later");
  EXPECT_EQ(kindOf(later), kivServiceUnloaded);
  kivServiceDoActions(later, 0);
  EXPECT_EQ(kindOf(later), kivServiceLibrary);
}

TEST_F(Services, SetHandlerStoresWhatItIsGiven) {
  configure("<H dt=\"Service\"/>");
  KivService h = service("H");
  KivObject handler(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  // The handler is taken as it is, here a plain element that handles no events, and the 3 comes
  // back as kivServiceLibrary. No library is opened for this.
  kivServiceSetHandler(h, handler, 3);
  EXPECT_EQ(kindOf(h), kivServiceLibrary);
  EXPECT_EQ(h.getHandler().getRealObj(), handler.getRealObj());
  // A dispatcher handle on an element: its methods answer the empty results.
  KivDispatcher asDispatcher = h.getHandler();
  KivObject anyone(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  asDispatcher.subscribe(anyone, 5L);
  h.destroy();
  EXPECT_EQ(kindOf(h), kivServiceUnloaded);
  EXPECT_EQ(h.getHandler().getRealObj(), nullptr);
}

// ---------------------------------------------------------------------------
// Java, tunnel, remote and publisher services.

TEST_F(Services, JavaServicePublishesToJava) {
  configure("<J dt=\"Service\"><JavaClass>a.B</JavaClass><ClassPath>/p</ClassPath></J>");
  // Subscribed before the events go out, so that the recorder takes "PublishToJava" and it does
  // not fall to the service that owns it.
  Recorder &java = record("PublishToJava");
  LogCapture log;
  for (int i = 0; i < 2; ++i) {
    KivEvent event = eventFor("Echo", "J");
    event.publish();
  }
  ASSERT_EQ(java.events.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    KivDOMElement p = java.events[i].getParameters();
    EXPECT_EQ(p.getString(KivString("JavaClass")).equals(KivString("a.B")), 1);
    EXPECT_EQ(p.getString(KivString("ClassPath")).equals(KivString("/p")), 1);
    // Set for the first event only, when the service starts; the second event finds the Java
    // service already initialised.
    EXPECT_EQ(p.get(KivString("NewClass")).getBool(), i == 0 ? 1 : 0);
    EXPECT_NE(java.events[i].getEventObject().getRealObj(), nullptr);  // the event itself
  }
  EXPECT_TRUE(log.contains("Loaded service: J"));
  EXPECT_TRUE(log.contains("Service initialized as JavaClassa.B"));
  KivService j = service("J");
  EXPECT_EQ(kindOf(j), kivServiceJava);
  // A Java service has no handler in this process: its events are wrapped in "PublishToJava" and
  // sent on.
  EXPECT_EQ(j.getHandler().getRealObj(), nullptr);
}

TEST_F(Services, JavaEventComingBackToItsOwnerEnds) {
  // Nobody takes "PublishToJava": it goes to its owner, the event's own
  // service J, which passes it to Java again; the dispatcher's new event
  // is owned by nobody, so that ends it (a loop would end at the guard).
  configure("<J dt=\"Service\"><JavaClass>a.B</JavaClass></J>");
  LogCapture log;
  for (int i = 0; i < 2; ++i) {
    KivEvent event(KivString("Echo"));
    event.setOwner(tag("J"));
    event.publish();
  }
  // Getting here shows that both publish calls returned. Over the two events, the guard may have
  // dropped at most one.
  EXPECT_LE(log.count("Service J: publishing loop, event dropped"), 1);
}

TEST_F(Services, TunnelRepublishesWithACopyOfItsConfiguration) {
  configure(
      "<T dt=\"Service\"><InvocationConfig><TunnelEvent>DoIt</TunnelEvent><Level>1</Level>"
      "</InvocationConfig></T>");
  Recorder &tunnel = record("DoIt");
  // The receiver writes to the configuration it was given. If that were the service's own element
  // and not a copy, the check further down would find "changed" in place of "1".
  tunnel.onEvent = [](KivEvent &e) {
    KivDOMElement copy = e.getParameters().get(KivString("InvocationConfig"));
    copy.set(KivString("Level"), KivString("changed"));
  };
  LogCapture log;
  KivEvent event = eventFor("Echo", "T");
  event.publish();
  ASSERT_EQ(tunnel.events.size(), 1u);
  KivDOMElement object = tunnel.events[0].getEventObject();
  // The event is passed on as the same object, in contrast to the configuration, so the receiver
  // works on the publisher's event.
  EXPECT_EQ(object.getRealObj(), KivDOMElement(event).getRealObj());
  KivDOMElement copy = tunnel.seen[0].get(KivString("InvocationConfig"));
  ASSERT_NE(copy.getRealObj(), nullptr);
  EXPECT_EQ(copy.getString(KivString("TunnelEvent")).equals(KivString("DoIt")), 1);
  KivService t = service("T");
  KivDOMElement original = KivDOMElement(t).get(KivString("InvocationConfig"));
  EXPECT_EQ(original.getString(KivString("Level")).equals(KivString("1")), 1);
  EXPECT_TRUE(log.contains("Service initialized as tunnel through event:: DoIt"));
  EXPECT_EQ(kindOf(t), kivServiceTunnel);
  EXPECT_EQ(t.getHandler().getRealObj(), nullptr);
}

TEST_F(Services, PublishToCPPIsNoTunnel) {
  // This event name is excluded from tunnelling, in small letters too. Init then goes on to the
  // next kind that the configuration fits, which is a remote service because of "Ipa" and "Ipp".
  configure(
      "<R dt=\"Service\"><InvocationConfig><TunnelEvent>publishtocpp</TunnelEvent>"
      "</InvocationConfig><Ipa>127.0.0.1</Ipa><Ipp>1</Ipp></R>");
  LogCapture log;
  KivService r = service("R");
  r.init();
  EXPECT_EQ(kindOf(r), kivServiceRemote);
  EXPECT_TRUE(log.contains("Service initialized as IP Remote 127.0.0.1"));
  EXPECT_EQ(r.getHandler().getRealObj(), nullptr);
}

TEST_F(Services, RemoteServiceReachesItsPeer) {
  kivTcpClassesRegister();
  kivConnectionEntryClassRegister();
  std::string request;
  remote_peer::FakePeer peer([&](int fd, int) {
    if (remote_peer::readMessage(fd, request))
      remote_peer::writeMessage(fd, "<R><Action><EchoDone/></Action></R>");
  });
  configure("<R dt=\"Service\"><Ipa>127.0.0.1</Ipa><Ipp>" + std::to_string(peer.port()) +
            "</Ipp></R>");
  KivEvent event = eventFor("Echo", "R");
  event.publish();
  // The peer is stopped before the request text is examined, since its handler is what fills that
  // string.
  peer.stop();
  EXPECT_NE(request.find("<Action><Echo/></Action>"), std::string::npos) << request;
  // The peer's answer replaces the action of the event that was published, so the caller sees
  // EchoDone in its own event.
  EXPECT_EQ(event.getActionID(), KivProcess::nameToTag(KivString("EchoDone")));
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);
}

// A dispatcher that keeps the owner of each "Echo" event sent to a remote
// host (the dispatcher's announcements of deliveries may go there too).
std::vector<long> gRemoteOwners;
// The override forwards to the base class, so the connection is really tried and its failure
// reported. Declaring one publish would hide the base's other overloads, which the using line
// brings back.
class RemoteRecorder : public KivRDispatcher {
 public:
  // Has to give the same class, since a plain dispatcher made from this one would keep no owners.
  KivObject createAnother() override { return KivObject(new RemoteRecorder()); }
  void publish(KivString const &host, long port, KivEvent &event) override {
    if (event.getActionID() == KivProcess::nameToTag(KivString("Echo")))
      gRemoteOwners.push_back(event.getOwner());
    KivRDispatcher::publish(host, port, event);
  }
  using KivRDispatcher::publish;
};

class RemoteServices : public Services {
 protected:
  // Puts the recorder in place of the dispatcher that the fixture would otherwise make.
  KivRDispatcher *newDispatcher() override { return new RemoteRecorder(); }
  void TearDown() override {
    // The list is global, so owners left in it would be counted by the next test.
    gRemoteOwners.clear();
    Services::TearDown();
  }
};

TEST_F(RemoteServices, OwnEventGoesOutUnderTheRemoteNameAndComesBackOwned) {
  // Nobody listens on the port: each publish fails at once.
  configure(
      "<R dt=\"Service\"><Ipa>127.0.0.1</Ipa><Ipp>1</Ipp>"
      "<RemoteServiceName><Far/></RemoteServiceName></R><Other dt=\"Service\"/>");
  // This event belongs to R itself, so R sends it under the name "Far" and then gives it its owner
  // back. The recorder sees the name used on the way out, while the caller finds R again
  // afterwards.
  KivEvent own(KivString("Echo"));
  own.setOwner(tag("R"));
  own.publish();
  // Owned by another service, it goes out as it is.
  KivEvent foreign(KivString("Echo"));
  foreign.setOwner(tag("R"));
  KivService r = service("R");
  foreign.setOwner(tag("Other"));
  // Handed to R directly, because publishing it would deliver it to its owner "Other".
  r.eventHandler(foreign);
  ASSERT_EQ(gRemoteOwners.size(), 2u);
  EXPECT_EQ(gRemoteOwners[0], tag("Far"));
  EXPECT_EQ(own.getOwner(), tag("R"));
  EXPECT_EQ(gRemoteOwners[1], tag("Other"));
  EXPECT_EQ(foreign.getOwner(), tag("Other"));
  KivThread &thread = KivProcess::getCurrThread();
  // A failed remote publish does not show in the event. It is left as an error on the calling
  // thread, with the host and port that were tried.
  EXPECT_EQ(thread.getErrorName().equals(KivString("RemotePublishFailed")), 1);
  KivDOMElement failure = thread.getErrorObject();
  EXPECT_EQ(failure.getString(KivString("Host")).equals(KivString("127.0.0.1")), 1);
  EXPECT_EQ(failure.get(KivString("Port")).getInteger(), 1);
  // The error belongs to the thread, which goes on to run other tests, so it is removed here.
  thread.clearErrors();
}

TEST_F(Services, PublisherNamingItselfEndsAsALoop) {
  // The publisher is the service itself, so the republished event comes straight back to P. The
  // guard breaks this circle and logs the dropped event once.
  configure("<P dt=\"Service\"><Publisher><P/></Publisher></P>");
  LogCapture log;
  KivEvent event = eventFor("Echo", "P");
  event.publish();
  EXPECT_EQ(log.count("Service P: publishing loop, event dropped"), 1);
  EXPECT_TRUE(log.contains("Service initialized to Publish To P"));
}

TEST_F(Services, PublisherServiceRepublishesAsPublish) {
  // "RemoteServiceName" has no effect here: the new event is owned by the publisher P, not by
  // "Remote".
  configure(
      "<P dt=\"Service\"/><S dt=\"Service\"><Publisher><P/></Publisher>"
      "<RemoteServiceName><Remote/></RemoteServiceName></S>");
  Recorder &publish = record("Publish");
  long ownerSeen = 0;
  // Notes the owner while the event is being delivered, which is the moment that matters for its
  // routing.
  publish.onEvent = [&](KivEvent &e) {
    e.terminatedBy(1);
    ownerSeen = e.getOwner();
  };
  KivEvent event = eventFor("Echo", "S");
  event.publish();
  ASSERT_EQ(publish.events.size(), 1u);
  EXPECT_EQ(ownerSeen, tag("P"));
  EXPECT_EQ(publish.events[0].getEventObject().getRealObj(), KivDOMElement(event).getRealObj());
  // Only the "Publish" event that carries it is owned by P; the event that was sent keeps its own
  // owner.
  EXPECT_EQ(event.getOwner(), tag("S"));
}

TEST_F(Services, UnnamedPublisherIsUnknown) {
  // A "Publisher" element without a child names nobody. Init still completes and shows "Unknown"
  // in place of the name.
  configure("<U dt=\"Service\"><Publisher/></U>");
  LogCapture log;
  service("U").init();
  EXPECT_TRUE(log.contains("Service initialized to Publish To Unknown"));
}

// ---------------------------------------------------------------------------
// The service list and credentials.

TEST_F(Services, ListHoldsTheServicesOnly) {
  // A is an element without dt="Service", so the list skips it and keeps the other two in document
  // order.
  KivServices services = configure("<A/><B dt=\"Service\"/><C dt=\"Service\"/>");
  KivList list = services.getList();
  ASSERT_NE(list.getRealObj(), nullptr);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.elementAt(0).getNodeID(), tag("B"));
  EXPECT_EQ(list.elementAt(1).getNodeID(), tag("C"));
  EXPECT_EQ(services.isOfType(kivClassServices), 1);
  EXPECT_EQ(services.isOfType(kivClassCollection), 1);
  EXPECT_EQ(service("B").isOfType(kivClassService), 1);
  EXPECT_EQ(service("B").isOfType(kivClassCollection), 1);
  // An empty handle answers with an empty list handle instead of failing.
  EXPECT_EQ(KivServices().getList().getRealObj(), nullptr);
}

TEST_F(Services, CredentialIsAnElementOfItsOwnClass) {
  KivCredential c(KivFactory::getObjectStatic(kivClassCredential, 0L));
  ASSERT_NE(c.getRealObj(), nullptr);
  EXPECT_EQ(c.isOfType(kivClassCredential), 1);
  EXPECT_EQ(c.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(c.isOfType(kivClassService), 0);
  EXPECT_EQ(c.getClassID(), kivClassCredential);
}

TEST_F(Services, UntrustedXmlMakesNoServiceListOrCredential) {
  KivDOMElement root =
      parseUntrusted("<R><S dt=\"Service\"/><L dt=\"Services\"/><C dt=\"Credential\"/></R>");
  ASSERT_NE(root.getRealObj(), nullptr);
  for (char const *name : {"S", "L", "C"}) {
    SCOPED_TRACE(name);
    KivDOMElement child = root.get(KivString(name));
    ASSERT_NE(child.getRealObj(), nullptr);
    // Compares the exact class, since a credential is an element as well and would pass a test
    // with isOfType.
    EXPECT_EQ(child.getClassID(), kivClassDomElement);
  }
}

TEST_F(Services, CredentialsStayOutOfLogLines) {
  std::string const xml = "<Login dt=\"Credential\"><Password>s3cret</Password></Login>";
  KivThread &thread = KivProcess::getCurrThread();
  // Runs once with a real credential object and once with a plain element that merely has the
  // attribute. Both must be emptied in the log, so the dt text alone has to be enough to hide the
  // content.
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "a credential" : "a plain element with dt=\"Credential\"");
    KivDOMElement login = trusted ? parse(xml) : parseUntrusted(xml);
    ASSERT_NE(login.getRealObj(), nullptr);
    EXPECT_EQ(login.isOfType(kivClassCredential), trusted ? 1 : 0);
    thread.setError(KivString("LoginRefused"), __FILE__, __LINE__);
    // Puts the element inside the thread's error object, which logErrors writes out in full apart
    // from such elements.
    thread.getErrorObject().appendChild(login);
    LogCapture log;
    thread.logErrors();
    EXPECT_TRUE(log.contains("<Login dt=\"Credential\"/>"));
    EXPECT_FALSE(log.contains("s3cret"));
    EXPECT_FALSE(log.contains("Password"));
    thread.clearErrors();
    // The writer's own form keeps the content.
    KivDOMNode node(login);
    // The hiding belongs to the log lines. The ordinary writer must keep the content, or a
    // credential would be lost whenever its XML is written out.
    EXPECT_NE(text(kivDOMWriterText(node)).find("s3cret"), std::string::npos);
  }
}

}  // namespace
