// The configuration: loading a file into the element, the "ReadConfig" replacement, merging,
// the commits of settings and the per-user merge of configuration files.
#include <KivConfiguration.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivPath.h>
#include <KivProcess.h>
#include <KivServices.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <KivXPointer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"
#include "io/KivRFile.h"
#include "services/KivConfigurationSystem.h"
#include "services/KivRConfiguration.h"
#include "services/KivServiceInternals.h"
#include "support/DOMTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "support/TempFiles.h"
#include "xml/KivRXMLParser.h"

namespace {

// A subscriber that runs a test's function.
class Handler : public KivRDOMElement {
 public:
  explicit Handler(std::function<void(KivEvent &)> f) : _f(std::move(f)) {}
  void eventHandler(KivEvent &event) override {
    if (_f) _f(event);
  }

 private:
  std::function<void(KivEvent &)> _f;
};

class ConfigTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivEventClassesRegister();
    kivStreamClassesRegister();
    kivFileClassesRegister();
    kivServiceClassesRegister();
    KivFactory::registerInternalClass(new KivConfiguration(), new KivRConfiguration());
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new KivRDispatcher());
    KivProcess::init();
    KivRDispatcher::init();
    dir = makeTempDir("/tmp", "config");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    subscribers.clear();
    KivProcess::getCurrThread().clearErrors();
    KivProcess::setConfiguration(KivConfiguration());
    KivRDispatcher::destroy();
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    for (long id : {kivClassDispatcher, kivClassConfiguration, kivClassService, kivClassServices,
                    kivClassFile, kivClassPath, kivClassBinary, kivClassIOStream,
                    kivClassStringBufferIOStream, kivClassEvent, kivClassParameters, kivClassFilter,
                    kivClassCollection})
      KivFactory::unregisterClass(id);
    std::filesystem::remove_all(dir);
    DOMTest::TearDown();
  }

  std::string file(std::string const &name, std::string const &xml) {
    std::string const path = dir + "/" + name;
    writeWholeFile(path, xml);
    return path;
  }
  static KivConfiguration fresh() {
    return KivConfiguration(KivFactory::getObjectStatic(kivClassConfiguration, 0L));
  }
  static int load(KivConfiguration &c, std::string const &path) {
    return c.load(KivString(path.c_str()));
  }
  // Subscribes f to action for the rest of the test.
  void subscribe(long action, std::function<void(KivEvent &)> f) {
    KivDOMElement h(static_cast<KivBridgeToObject *>(new Handler(std::move(f))));
    KivProcess::getDispatcher().subscribe(h, action);
    subscribers.push_back(h);
  }
  static std::vector<std::string> errors() {
    std::vector<std::string> out;
    KivDOMElement stack = KivProcess::getCurrThread().getErrors();
    for (KivDOMNode e = stack.getRealObj() ? stack.getFirstChild() : KivDOMNode();
         e.getRealObj() != nullptr; e = e.getNextSibling())
      out.push_back(text(e.getNodeName()));
    return out;
  }
  static void pushError(char const *name) {
    KivProcess::getCurrThread().setError(KivString(name), __FILE__, __LINE__);
  }
  // The names of the element children, in order.
  static std::vector<std::string> children(KivDOMNode const &e) {
    std::vector<std::string> out;
    for (KivDOMNode c = e.getFirstChild(7); c.getRealObj() != nullptr; c = c.getNextSibling(7))
      out.push_back(text(c.getNodeName()));
    return out;
  }
  KivDOMElement element(char const *xml) {
    std::string const path = file("element.xml", xml);
    KivFile f(KivFactory::getObjectStatic(kivClassFile, 0L));
    f.setPath(KivString(path.c_str()));
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    kivDOMReal<KivRXMLParser>(parser)->_setTrusted(1);  // services are services
    KivDOMDocument d = parser.buildObjects(f);
    f.close();
    return d.getRealObj() ? d.getDocumentElement() : KivDOMElement();
  }

  std::string dir;
  std::vector<KivDOMElement> subscribers;
};

using Strings = std::vector<std::string>;

TEST_F(ConfigTest, LoadTakesTheRootsChildren) {
  LogCapture log;
  KivConfiguration c = fresh();
  std::string const path =
      file("host.xml", "<Anything a=\"1\"><WorkerCount>3</WorkerCount><Foo/></Anything>");
  EXPECT_EQ(load(c, dir + "/host.cfg"), 1);
  EXPECT_EQ(text(c.getNodeName()), "Configuration");
  EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 3);
  EXPECT_EQ(children(c), (Strings{"WorkerCount", "Foo"}));
  EXPECT_EQ(c.hasAttributes(), 0);
  EXPECT_TRUE(log.contains("Load configuration - begin"));
  EXPECT_TRUE(log.contains("Load configuration - end"));
  EXPECT_TRUE(errors().empty());
  // A second load appends.
  EXPECT_EQ(load(c, path), 1);
  EXPECT_EQ(children(c), (Strings{"WorkerCount", "Foo", "WorkerCount", "Foo"}));
}

TEST_F(ConfigTest, ALongNameFindsWhatTheStartupOptionsFind) {
  std::string const path = file("host.xml", "<R><WorkerCount>3</WorkerCount></R>");
  std::string const name = dir + "/host." + std::string(300, 'c');
  char found[240];
  ASSERT_EQ(KivConfiguration::getStartupConfigPath(name.c_str(), found, sizeof found), 1);
  EXPECT_EQ(found, path);
  KivConfiguration c = fresh();
  EXPECT_EQ(load(c, name), 1);
  EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 3);
}

TEST_F(ConfigTest, LoadFailures) {
  KivConfiguration c = fresh();
  ASSERT_EQ(load(c, file("good.xml", "<R><Keep/></R>")), 1);

  // No file: 0 and no error.
  EXPECT_EQ(load(c, dir + "/missing"), 0);
  EXPECT_TRUE(errors().empty());

  // No root element.
  for (char const *xml : {"<?xml version=\"1.0\"?><?pi x?>", "", "<!-- only -->"}) {
    EXPECT_EQ(load(c, file("none.xml", xml)), 0) << xml;
    EXPECT_EQ(errors(), (Strings{"InvalidConfigurationFile"})) << xml;
    KivProcess::getCurrThread().clearErrors();
  }

  // Cut mid-element: the parser's error, and the configuration keeps what it had.
  EXPECT_EQ(load(c, file("cut.xml", "<R><WorkerCount>3</Worker")), 0);
  EXPECT_EQ(errors(), (Strings{"XMLParserError"}));
  EXPECT_EQ(children(c), (Strings{"Keep"}));
}

TEST_F(ConfigTest, AnOlderErrorDoesNotCount) {
  pushError("OlderError");
  KivConfiguration c = fresh();
  EXPECT_EQ(load(c, file("host.xml", "<R><WorkerCount>3</WorkerCount></R>")), 1);
  EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 3);
  EXPECT_EQ(errors(), (Strings{"OlderError"}));
  // A new error comes first, the older one stays below it.
  EXPECT_EQ(load(c, file("cut.xml", "<R><A>")), 0);
  EXPECT_EQ(errors(), (Strings{"XMLParserError", "OlderError"}));
}

TEST_F(ConfigTest, ReadConfigReplacesTheContent) {
  // Each delivery is announced by "PublishingToSubscriber".
  int announced = 0;
  subscribe(KivProcess::nameToTag(KivString("PublishingToSubscriber")),
            [&](KivEvent &) { ++announced; });
  auto pings = [&] {
    announced = 0;
    KivEvent ping(KivString("Ping"));
    ping.publish();
    return announced;
  };
  std::string given;
  int withTheFilesService = 0;
  subscribe(0x40109, [&](KivEvent &event) {
    given = text(event.getParameters().getString(KivString("File")));
    withTheFilesService = pings();
    KivDOMElement replacement = event.getEventObject();
    replacement.set(KivString("WorkerCount"), 7L);
    event.handledBy(1);
  });
  KivConfiguration c = KivProcess::getConfiguration();
  std::string const path =
      file("host.xml",
           "<R><Services dt=\"Services\"><Echo dt=\"Service\"><Subscribe><Action><Ping/>"
           "</Action></Subscribe></Echo></Services><WorkerCount>3</WorkerCount></R>");
  EXPECT_EQ(load(c, path), 1);
  EXPECT_EQ(given, path);
  EXPECT_EQ(children(c), (Strings{"Services", "WorkerCount"}));
  EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 7);
  EXPECT_FALSE(c.get(KivString("Services")).hasChildNodes());
  // The file's service was unsubscribed.
  EXPECT_EQ(pings(), withTheFilesService - 1);
}

TEST_F(ConfigTest, ReadConfigUnloadsTheFilesLoadedService) {
  // The file's echo service is loaded by the event its handler sends, then
  // the replacement unsubscribes it and unloads its library.
  bool answered = false;
  subscribe(0x40109, [&](KivEvent &event) {
    KivDOMElement object(KivFactory::getObjectStatic(kivClassDomElement, 0));
    object.setNodeName(KivString("Ping"));
    KivEvent echo(KivString("Echo"), object);
    echo.publish();
    KivDOMElement response = echo.getResponse();
    answered = response.getRealObj() != nullptr && text(response.getNodeName()) == "Echo";
    event.getEventObject().set(KivString("WorkerCount"), 7L);
    event.handledBy(1);
  });
  KivConfiguration c = KivProcess::getConfiguration();
  std::string const path =
      file("host.xml", std::string("<R><Services dt=\"Services\"><Echo dt=\"Service\"><Library>") +
                           KIV_TEST_SERVICES_DIR +
                           "/libkivecho.so</Library><Fname version=\"1\">EchoInit</Fname>"
                           "<DestroyFunctionName version=\"1\">EchoDestroy</DestroyFunctionName>"
                           "<Subscribe><Action><Echo/></Action></Subscribe></Echo></Services></R>");
  LogCapture log;
  EXPECT_EQ(load(c, path), 1);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(log.contains("Echo unloaded"));
  EXPECT_EQ(children(c), (Strings{"Services", "WorkerCount"}));
  EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 7);
}

TEST_F(ConfigTest, ReadConfigWithAnErrorOrUnhandledKeepsTheFile) {
  bool withError = true;
  subscribe(0x40109, [&](KivEvent &event) {
    event.getEventObject().set(KivString("WorkerCount"), 7L);
    if (withError)
      event.getParameters().set(KivString("Error"), KivString("no"));
    else
      return;  // not handled
    event.handledBy(1);
  });
  std::string const path = file("host.xml", "<R><WorkerCount>3</WorkerCount></R>");
  for (bool error : {true, false}) {
    withError = error;
    KivConfiguration c = fresh();
    EXPECT_EQ(load(c, path), 1);
    EXPECT_EQ(children(c), (Strings{"WorkerCount"})) << error;
    EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 3);
  }
}

TEST_F(ConfigTest, Merge) {
  KivConfiguration c = fresh();
  KivDOMElement first =
      element("<C><WorkerCount>3</WorkerCount><Services><A><V>old</V></A><B/></Services></C>");
  c.merge(first);
  // Services first, then the subscriber orders, then the rest.
  EXPECT_EQ(children(c), (Strings{"Services", "WorkerCount"}));
  EXPECT_EQ(children(c.get(KivString("Services"))), (Strings{"A", "B"}));
  EXPECT_EQ(children(first), (Strings{"WorkerCount", "Services"}));  // the other is not changed

  KivDOMElement second = element(
      "<C><WorkerCount>5</WorkerCount><SubscriberOrder/><Services><A><V>new</V></A><D/>"
      "</Services>text<Z/></C>");
  c.merge(second);
  EXPECT_EQ(children(c),
            (Strings{"Services", "WorkerCount", "SubscriberOrder", "WorkerCount", "Z"}));
  EXPECT_EQ(children(c.get(KivString("Services"))), (Strings{"A", "B", "D"}));
  EXPECT_EQ(text(c.get(KivString("Services")).get(KivString("A")).getString(KivString("V"))),
            "new");
  EXPECT_EQ(c.get(KivString("WorkerCount")).getInteger(), 3);  // the old one is found first

  KivDOMElement none;
  c.merge(none);
  EXPECT_EQ(errors(), (Strings{"InvalidArgument"}));
}

TEST_F(ConfigTest, CommitsAndServiceLookUpsRunTogether) {
  // A commit holds the configuration while it asks for the services; a
  // look-up of the services from another thread must not wait for it while
  // holding what the commit waits for.
  KivConfiguration process = KivProcess::getConfiguration();
  std::thread lookups([] {
    for (int i = 0; i < 2000; ++i) KivProcess::getServices();
  });
  for (int i = 0; i < 500; ++i) {
    KivDOMElement x = element("<X>1</X>");
    EXPECT_EQ(process.commitDynamicSettings(KivXPointer(KivString("A.B")), x), 1);
  }
  lookups.join();
}

TEST_F(ConfigTest, CommitsApplyAfterTheEvent) {
  KivConfiguration process = KivProcess::getConfiguration();
  std::vector<std::string> seen;
  subscribe(0x400d8, [&](KivEvent &event) {
    seen.push_back(text(event.getParameters().getString(KivString("ParentNode"))));
    EXPECT_EQ(event.getEventObject(), process);
  });
  KivDOMElement notAService = element("<NotAService/>");
  EXPECT_EQ(process.commitSystemSettings(KivXPointer(KivString("Services")), notAService), 0);
  EXPECT_EQ(errors(), (Strings{"SettingsNotAService"}));
  EXPECT_EQ(seen, (Strings{"Services"}));
  EXPECT_TRUE(children(process).empty());
  KivProcess::getCurrThread().clearErrors();

  KivDOMElement x = element("<X>1</X>");
  EXPECT_EQ(process.commitDynamicSettings(KivXPointer(KivString("A.B")), x), 1);
  EXPECT_EQ(process.get(KivString("A")).get(KivString("B")).get(KivString("X")).getInteger(), 1);
  EXPECT_NE(process.get(KivString("A")).get(KivString("B")).get(KivString("X")), x);  // a copy

  // The whole configuration: a "Services" element replaces the process's.
  KivDOMElement services = element("<Services dt=\"Services\"><Echo dt=\"Service\"/></Services>");
  EXPECT_EQ(process.commitUserSettings(KivXPointer(), services), 1);
  EXPECT_EQ(children(process.get(KivString("Services"))), (Strings{"Echo"}));
  EXPECT_TRUE(errors().empty());

  KivDOMElement none;
  EXPECT_EQ(process.commitUserSettings(KivXPointer(), none), 0);
  EXPECT_EQ(errors(), (Strings{"InvalidArugument"}));
}

TEST_F(ConfigTest, ACommitSubscriberThatFailsStopsTheChange) {
  KivConfiguration process = KivProcess::getConfiguration();
  subscribe(0x400d7, [&](KivEvent &) { pushError("CannotPersist"); });
  KivDOMElement x = element("<X>1</X>");
  pushError("OlderError");
  EXPECT_EQ(process.commitUserSettings(KivXPointer(KivString("A")), x), 0);
  EXPECT_EQ(process.get(KivString("A")).getRealObj(), nullptr);
  EXPECT_EQ(errors(), (Strings{"CannotPersist", "OlderError"}));
}

TEST_F(ConfigTest, ACommittedConfigurationReplacesTheProcesss) {
  KivConfiguration process = KivProcess::getConfiguration();
  KivConfiguration other = fresh();
  KivDOMElement w = element("<WorkerCount>4</WorkerCount>");
  other.merge(w);
  EXPECT_EQ(process.commitUserSettings(KivXPointer(), other), 1);
  KivConfiguration now = KivProcess::getConfiguration();
  EXPECT_NE(now, process);
  EXPECT_NE(now, other);
  EXPECT_EQ(now.isOfType(kivClassConfiguration), 1);
}

class ConfigFiles : public ConfigTest {
 protected:
  void merge(std::string const &target, std::string const &source) {
    KivPath t(KivFactory::getObjectStatic(kivClassPath, 0L));
    KivPath s(KivFactory::getObjectStatic(kivClassPath, 0L));
    t.setPath(KivString(target.c_str()));
    s.setPath(KivString(source.c_str()));
    KivConfiguration::mergeConfigurationFiles(t, s);
  }
  static std::string user() {
    char name[258];
    return kivConfigUserName(name, sizeof name) == 0 ? name : "";
  }
};

TEST_F(ConfigFiles, ServicesGoUnderTheUser) {
  std::string const me = user();
  ASSERT_FALSE(me.empty());
  std::string const target =
      file("target.xml", "<R><Users/><" + me + "><Services><A><V>old</V></A>" + "</Services></" +
                             me + "><Other/></R>");
  chmod(target.c_str(), 0644);
  std::string const source =
      file("source.xml", "<R><Services><A><V>new</V></A><B/></Services></R>");
  merge(target, source);
  EXPECT_TRUE(errors().empty()) << errors()[0];
  KivDOMElement root = element(readWholeFile(target).c_str());
  KivDOMElement services = root.get(KivString(me.c_str())).get(KivString("Services"));
  EXPECT_EQ(children(services), (Strings{"A", "B"}));
  EXPECT_EQ(text(services.get(KivString("A")).getString(KivString("V"))), "new");
  EXPECT_EQ(children(root), (Strings{"Users", me, "Other"}));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for (auto const &e : std::filesystem::directory_iterator(dir)) entries += e.exists();
  EXPECT_EQ(entries, 3);  // target, source and the scratch element file: no temporary left
}

TEST_F(ConfigFiles, NothingMergedLeavesTheFile) {
  std::string const me = user();
  std::string const withoutUsers =
      "<!-- kept --><R>\n  <" + me + "><Services/></" + me + ">\n</R>\n";
  std::string const target = file("target.xml", withoutUsers);
  std::string const source = file("source.xml", "<R><Services><A/></Services></R>");
  merge(target, source);
  EXPECT_EQ(readWholeFile(target), withoutUsers);
  std::string const noSection = "<R><Users/></R>";
  writeWholeFile(target, noSection);
  merge(target, source);
  EXPECT_EQ(readWholeFile(target), noSection);
  merge(target, dir + "/missing.xml");
  EXPECT_EQ(readWholeFile(target), noSection);

  KivPath empty;
  KivPath s(KivFactory::getObjectStatic(kivClassPath, 0L));
  KivProcess::getCurrThread().clearErrors();
  KivConfiguration::mergeConfigurationFiles(empty, s);
  EXPECT_EQ(errors(), (Strings{"InvalidArgument"}));
}

}  // namespace

namespace {

TEST_F(ConfigTest, ASecondLoadActsOnEachServiceOnce) {
  KivConfiguration process = KivProcess::getConfiguration();
  ASSERT_EQ(
      load(process, file("one.xml",
                         "<R><Services dt=\"Services\"><Svc dt=\"Service\"><Subscribe><Action>"
                         "<Ping/></Action></Subscribe></Svc></Services></R>")),
      1);
  EXPECT_EQ(children(process), (Strings{"Services"}));
  EXPECT_EQ(process.get(KivString("Services")).isOfType(kivClassServices), 1);
  EXPECT_EQ(process.get(KivString("Services")).getNodeID(), kivClassServices);
  ASSERT_EQ(children(KivProcess::getServices()), (Strings{"Svc"}));
  ASSERT_EQ(KivProcess::getServices().get(KivString("Svc")).isOfType(kivClassService), 1);
  // Each delivery is announced by "PublishingToSubscriber".
  int announced = 0;
  subscribe(KivProcess::nameToTag(KivString("PublishingToSubscriber")),
            [&](KivEvent &) { ++announced; });
  auto deliveries = [&] {
    announced = 0;
    KivEvent ping(KivString("Ping"));
    ping.publish();
    return announced;
  };
  int const once = deliveries();
  EXPECT_GE(once, 1);
  ASSERT_EQ(load(process, file("two.xml", "<R><WorkerCount>2</WorkerCount></R>")), 1);
  EXPECT_EQ(deliveries(), once);
}

}  // namespace

namespace {

TEST_F(ConfigTest, CommittingAWholeConfigurationHandsServicesOver) {
  KivConfiguration process = KivProcess::getConfiguration();
  ASSERT_EQ(
      load(process, file("one.xml",
                         "<R><Services dt=\"Services\"><Echo dt=\"Service\"><Subscribe><Action>"
                         "<Ping/></Action></Subscribe></Echo><Other dt=\"Service\"><Subscribe>"
                         "<Action><Ping/></Action></Subscribe></Other></Services></R>")),
      1);
  int announced = 0;
  subscribe(KivProcess::nameToTag(KivString("PublishingToSubscriber")),
            [&](KivEvent &) { ++announced; });
  auto pings = [&] {
    announced = 0;
    KivEvent ping(KivString("Ping"));
    ping.publish();
    return announced;
  };
  int const both = pings();
  // The new configuration keeps Echo (handed over, subscribed anew) and drops Other.
  KivConfiguration next = fresh();
  KivDOMElement other = element(
      "<C><Services dt=\"Services\"><Echo dt=\"Service\"><Subscribe><Action><Ping/></Action>"
      "</Subscribe></Echo></Services></C>");
  next.merge(other);
  EXPECT_EQ(process.commitUserSettings(KivXPointer(), next), 1);
  EXPECT_EQ(children(KivProcess::getServices()), (Strings{"Echo"}));
  EXPECT_EQ(pings(), both - 1);
}

}  // namespace
