// Kiv: counted start-up and shut-down, the registration table, the
// pre-interned names, the error table, the monitor data and the version.
#include <Kiv.h>
#include <KivArray.h>
#include <KivC.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivReaderThread.h>
#include <KivService.h>
#include <KivString.h>
#include <KivThread.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"
#include "core/KivSlots.h"
#include "logger/KivLoggerWindow.h"
#include "services/KivStartup.h"
#include "services/KivStartupLinux.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "support/TempFiles.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessValues.h"

namespace {

// The index of the first captured line at or after from that contains
// text; -1 when none.
int lineOf(std::vector<std::string> const &lines, std::string const &text, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return -1;
}

std::string const kStart1 = "Initializating KIV, invocation #1, for current process";
std::string const kStart2 = "Initializating KIV, invocation #2, for current process";

TEST(KivCounts, TwoInitsTwoDestroys) {
  LogCapture log;
  Kiv::init(0, 0);
  Kiv::init(0, 0);
  Kiv::destroy();
  std::vector<std::string> afterFirst = log.lines();
  Kiv::destroy();
  std::vector<std::string> lines = log.lines();

  int first = lineOf(lines, kStart1);
  int second = lineOf(lines, kStart2);
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  // Only the last destroy walks the services and unregisters the classes.
  EXPECT_EQ(lineOf(afterFirst, "Unloading services"), -1);
  EXPECT_EQ(lineOf(afterFirst, "Unregistering classes"), -1);
  int unloading = lineOf(lines, "Unloading services", second);
  int done = lineOf(lines, "Done unloading services", unloading + 1);
  int unregistering = lineOf(lines, "Unregistering classes", done + 1);
  EXPECT_GT(unloading, second);
  EXPECT_GT(done, unloading);
  EXPECT_GT(unregistering, done);
  EXPECT_EQ(log.count("Unregistering classes"), 1);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotKivCount), 0u);
}

TEST(KivCounts, InitDestroyInitIsFirstAgain) {
  LogCapture log;
  Kiv::init(0, 0);
  Kiv::destroy();
  Kiv::init(0, 0);
  EXPECT_EQ(log.count(kStart1), 2);
  EXPECT_EQ(log.count(kStart2), 0);
  // The second first start registers the classes anew.
  EXPECT_NE(KivFactory::getObjectStatic(kivClassFilter, 0).getRealObj(), nullptr);
  Kiv::destroy();
}

TEST(KivCounts, StrayDestroyLeavesTheNextInitFirst) {
  LogCapture log;
  Kiv::destroy();
  EXPECT_TRUE(log.contains("Kiv: destroy without"));
  Kiv::init(0, 0);
  Kiv::destroy();
  Kiv::destroy();
  Kiv::init(0, 0);
  EXPECT_EQ(log.count(kStart1), 2);
  EXPECT_EQ(log.count(kStart2), 0);
  Kiv::destroy();
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotKivCount), 0u);
}

TEST(KivCounts, NestedInitFromInsideAStartedLibrary) {
  // A caller that starts the library while it runs only counts.
  Kiv::init(0, 0);
  LogCapture log;
  Kiv::init(0, 4);
  EXPECT_TRUE(log.contains(kStart2));
  // Only the first start reads the options.
  EXPECT_EQ(gKivLoggerMode, 130u);
  EXPECT_EQ(log.count("rows skipped"), 0);
  Kiv::destroy();
  EXPECT_FALSE(log.contains("Unregistering classes"));
  Kiv::destroy();
}

// A configuration with the test echo service (version-1 entry points),
// loaded when the first "Echo" event reaches it.
std::string echoConfiguration(char const *tag) {
  std::string dir = makeTempDir("/tmp", tag);
  std::string path = dir + "/host.xml";
  writeWholeFile(path, std::string("<Configuration><Services dt=\"Services\"><Echo dt=\"Service\">"
                                   "<Library>") +
                           KIV_TEST_SERVICES_DIR +
                           "/libkivecho.so</Library>"
                           "<Fname version=\"1\">EchoInit</Fname>"
                           "<DestroyFunctionName version=\"1\">EchoDestroy</DestroyFunctionName>"
                           "<Subscribe><Action><Echo/></Action></Subscribe>"
                           "</Echo></Services></Configuration>");
  return path;
}

// Publishes "Echo" and answers whether the echo service answered.
bool echoAnswered() {
  KivDOMElement object(KivFactory::getObjectStatic(kivClassDomElement, 0));
  object.setNodeName(KivString("Ping"));
  KivEvent event(KivString("Echo"), object);
  event.publish();
  KivDOMElement response = event.getResponse();
  return response.getRealObj() != nullptr && text(response.getNodeName()) == "Echo";
}

TEST(KivCounts, EchoLoadedUnloadedOnceByTheLastDestroy) {
  std::string config = echoConfiguration("kivcounts");
  LogCapture log;
  Kiv::init(0, 0, &config[0]);
  Kiv::init(0, 0, &config[0]);
  bool answered = echoAnswered();
  if (!answered)
    for (auto &l : log.lines()) printf("LOG %s\n", l.c_str());
  EXPECT_TRUE(answered);  // the destroys below run all the same
  Kiv::destroy();
  std::vector<std::string> afterFirst = log.lines();
  Kiv::destroy();
  std::vector<std::string> lines = log.lines();
  int first = lineOf(lines, kStart1);
  int second = lineOf(lines, kStart2, first + 1);
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  for (char const *text :
       {"Unloading services", "Calling EchoDestroy", "Echo unloaded", "Unregistering classes"})
    EXPECT_EQ(lineOf(afterFirst, text), -1) << text;
  int at = second;
  for (char const *text : {"Unloading services", "Calling EchoDestroy", "Echo unloaded",
                           "Done unloading services", "Unregistering classes"}) {
    int next = lineOf(lines, text, at + 1);
    EXPECT_GT(next, at) << text;
    if (next > at) at = next;
  }
  EXPECT_EQ(log.count("Calling EchoDestroy"), 1);
}

TEST(KivPools, ReaderCountFromTheConfigurationStartsThatManyReaders) {
  std::string dir = makeTempDir("/tmp", "kivreaders");
  std::string config = dir + "/host.xml";
  writeWholeFile(config, "<Configuration><ReaderCount>2</ReaderCount></Configuration>");
  Kiv::init(0, 0, &config[0]);
  KivArray readers = KivProcess::getReaderThreads();
  EXPECT_EQ(readers.size(), 2);
  for (long i = 0; i < readers.size(); ++i) {
    KivThread thread = KivReaderThread(readers.at(i)).getThread();
    EXPECT_EQ(text(thread.getThreadName()), "Reader") << i;
  }
  Kiv::destroy();
  std::filesystem::remove_all(dir);
}

TEST(KivLoggerMode, TheCallersModeWithoutLoggerOptions) {
  // No configuration file names logger modes here.
  struct Case {
    int form;  // arguments of init
    long mode;
    uint32_t expected;
  } const cases[] = {{1, 0, 1}, {2, 0, 130}, {2, 4, 4}, {3, 0, 130}, {3, 5, 5}};
  for (Case const &c : cases) {
    SCOPED_TRACE(c.form * 100 + c.mode);
    gKivLoggerMode = 0;
    if (c.form == 1)
      Kiv::init(0);
    else if (c.form == 2)
      Kiv::init(0, c.mode);
    else
      Kiv::init(0, c.mode, nullptr);
    EXPECT_EQ(gKivLoggerMode, c.expected);
    Kiv::destroy();
  }
  gKivLoggerMode = 0;
}

TEST(KivLoggerMode, WindowBitsNoLongerNoted) {
  // The window and trace bits select outputs now: start-up says nothing of
  // them, and with the window bit its own lines reach the page's rows.
  LogCapture log;
  Kiv::init(0, 1);
  uint64_t dropped = 0;
  std::vector<KivLogRow> rows;
  kivLogRingCopy(0, kivLogRingMaxRows, &rows, &dropped);
  Kiv::destroy();
  Kiv::init(0, 8);
  Kiv::destroy();
  EXPECT_EQ(log.count("the debugger and trace windows are not available"), 0);
  bool seen = false;
  for (KivLogRow const &r : rows) seen = seen || r.text.find("Initializating KIV") == 0;
  EXPECT_TRUE(seen);
  gKivLoggerMode = 0;
}

class KivStarted : public ::testing::Test {
 protected:
  void SetUp() override { Kiv::init(0, 0); }
  void TearDown() override { Kiv::destroy(); }
};

// Classes whose "dt" mark is local: XML builds them only in a trusted parse.
bool expectedLocal(long id) {
  static long const local[] = {
      kivClassConfiguration,
      kivClassDispatcher,
      kivClassIOStream,
      kivClassIPC,
      kivClassReaderThread,
      kivClassService,
      kivClassServices,
      kivClassTagManager,
      kivClassThread,
      kivClassWorkerThread,
      kivClassTCPListenerThread,
      kivClassDomNodeList,
      kivClassXPointer,
      kivClassFile,
      kivClassXMLParser,
      kivClassCredential,
      kivClassTCPBufferStream,
      kivClassTCPClient,
      kivClassTCPServer,
      kivClassTCPPacketStream,
      kivClassTCPStream,
      kivClassCollectorThread,
      kivClassSublistThread,
      kivClassCompoundList,
  };
  for (long l : local)
    if (l == id) return true;
  return id == kivClassURL || id == kivClassConnectionEntry;
}

TEST_F(KivStarted, EveryBuiltRowMakesItsClass) {
  size_t count = 0;
  KivBuiltinRow const *rows = kivBuiltinRows(&count);
  ASSERT_EQ(count, 71u);
  int built = 0;
  for (size_t i = 0; i < count; ++i) {
    KivBuiltinRow const &r = rows[i];
    if (r.make == nullptr) continue;
    ++built;
    SCOPED_TRACE(std::to_string(r.row) + " " + r.handleClass);
    // The node base makes no objects of its own: its prototype answers an
    // empty handle, but it is registered (XML "dt" finds it).
    if (r.classID != kivClassDomNode) {
      KivObject made = KivFactory::getObjectStatic(r.classID, 0);
      ASSERT_NE(made.getRealObj(), nullptr);
      EXPECT_EQ(made.getClassID(), r.classID);
    }
    // Its "dt" mark: a value class is built from any XML, a local one only
    // by a trusted parse.
    EXPECT_NE(kivFactoryXmlPrototype(r.classID, 1).getRealObj(), nullptr);
    EXPECT_EQ(kivFactoryXmlPrototype(r.classID, 0).getRealObj() == nullptr,
              expectedLocal(r.classID));
  }
  EXPECT_GE(built, 50);
}

TEST_F(KivStarted, SpotChecksOfTheTable) {
  struct Case {
    long id;
    long kind;
  } const cases[] = {
      {0x40021, kivClassFilter}, {0x4e, kivClassDate},         {0x1a2, kivClassThread},
      {0x40024, kivClassObject}, {0x4011f, kivClassDomWriter}, {0x40019, kivClassDomNodeList},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.id);
    KivObject made = KivFactory::getObjectStatic(c.id, 0);
    ASSERT_NE(made.getRealObj(), nullptr);
    EXPECT_EQ(made.getClassID(), c.kind);
  }
  // The node classes outside the table are registered too.
  EXPECT_NE(KivFactory::getObjectStatic(kivClassDomProcessingInstruction, 0).getRealObj(), nullptr);
}

TEST_F(KivStarted, DocumentPrototypeIsTheDefaultDocument) {
  ASSERT_EQ(KivFactory::haveDefaultDoc(), 1);
  KivDOMDocument doc = KivFactory::getDefaultDoc();
  ASSERT_NE(kivBuiltinDocumentPrototype(), nullptr);
  EXPECT_EQ(static_cast<void const *>(doc.getRealKivObj()), kivBuiltinDocumentPrototype());
}

TEST_F(KivStarted, PreInternedNames) {
  EXPECT_EQ(KivProcess::nameToTag(KivString("ActionId")), 0x409E9);
  EXPECT_EQ(KivProcess::nameToTag(KivString("Init")), 0x409EA);
  EXPECT_EQ(KivProcess::nameToTag(KivString("Execute")), 0x409EB);
  for (char const *name : {"GetList", "Add", "Update", "Delete", "Purge"}) {
    long tag = KivProcess::nameToTag(KivString(name));
    EXPECT_GE(tag, 0x40000) << name;
    EXPECT_LE(tag, 0x407FF) << name;
  }
}

TEST(KivRestart, PreInternedNamesAgainAfterARestart) {
  Kiv::init(0, 0);
  KivProcess::nameToTag(KivString("SomethingNew"));
  Kiv::destroy();
  Kiv::init(0, 0);
  EXPECT_EQ(KivProcess::nameToTag(KivString("ActionId")), 0x409E9);
  EXPECT_EQ(KivProcess::nameToTag(KivString("Execute")), 0x409EB);
  Kiv::destroy();
}

TEST(KivSkippedRows, NamedInOneLine) {
  LogCapture log;
  Kiv::init(0, 0);
  Kiv::destroy();
  Kiv::init(0, 0);
  Kiv::destroy();
  // Once per process: an earlier test of this process may have logged it.
  EXPECT_LE(log.count("rows skipped"), 1);
  std::vector<std::string> lines = log.lines();
  int at = lineOf(lines, "rows skipped");
  if (at < 0) return;
  // "...: 18 KivIPC, 26 KivCollectorThread, ..."
  std::string list = lines[at].substr(lines[at].find(": ") + 2);
  std::vector<std::string> named;
  for (size_t start = 0;;) {
    size_t comma = list.find(", ", start);
    named.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  std::vector<std::string> skipped;
  size_t count = 0;
  KivBuiltinRow const *rows = kivBuiltinRows(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].make == nullptr)
      skipped.push_back(std::to_string(rows[i].row) + " " + rows[i].handleClass);
  EXPECT_EQ(named, skipped);
}

TEST_F(KivStarted, MissingErrorTableLeavesNoError) {
  // The test program's folder has no "KivErr.xml": start-up went on, and
  // the file's errors were logged and cleared.
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);
}

TEST_F(KivStarted, ErrorTableReadKeepsOlderErrors) {
  KivThread &thread = KivProcess::getCurrThread();
  thread.setError(KivString("OlderError"), __FILE__, __LINE__);
  LogCapture log;
  kivErrorTableRead();
  // The missing table's errors were this read's: logged and cleared; the
  // older entry stays, alone.
  EXPECT_TRUE(log.contains("could not be read"));
  EXPECT_EQ(text(thread.getErrorName()), "OlderError");
  thread.popError();
  EXPECT_EQ(thread.errorOK(), 1);
}

// Runs a copy of the error-table program in its own folder beside the
// table text (none: no table); answers its output.
std::string runErrorTableProgram(char const *table, char const *names) {
  std::string dir = makeTempDir("/tmp", "kiverr");
  std::string prog = dir + "/kiv_errtable_prog";
  std::filesystem::copy_file(KIV_TEST_PROGS_DIR "/kiv_errtable_prog", prog);
  if (table != nullptr) writeWholeFile(dir + "/KivErr.xml", table);
  std::string command = prog + " " + names + " 2>/dev/null";
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
  }
  std::filesystem::remove_all(dir);
  return out;
}

TEST(KivErrorTable, RegisteredFromTheFileNextToTheProgram) {
  std::string out = runErrorTableProgram(
      "<?xml version=\"1.0\"?><KivErrors>"
      "<ProgOne><Message>First message</Message><Level>Fatal</Level></ProgOne>"
      "<ProgTwo><Message>Second</Message></ProgTwo>"
      // The table is trusted: "dt" may name a local class.
      "<ProgFile dt=\"File\"/>"
      "</KivErrors>",
      "ProgOne ProgTwo ProgFile ProgNone");
  EXPECT_EQ(out,
            "ProgOne|First message|Fatal|0\n"
            "ProgTwo|Second|-|0\n"
            "ProgFile|-|-|1\n"
            "ProgNone|-|-|-\n"
            "ok 1\n");
}

TEST(KivErrorTable, BrokenOrMissingTableStartsAllTheSame) {
  // Cut mid-element: nothing registered, the parse error logged and
  // cleared.
  EXPECT_EQ(runErrorTableProgram("<KivErrors><ProgOne><Message>Fir", "ProgOne"),
            "ProgOne|-|-|-\nok 1\n");
  EXPECT_EQ(runErrorTableProgram(nullptr, "ProgOne"), "ProgOne|-|-|-\nok 1\n");
}

TEST(KivErrorTablePath, NextToTheExecutable) {
  char exe[240];
  ASSERT_EQ(kivExecutableName(exe, sizeof exe), 0);
  std::string folder(exe);
  folder.resize(folder.rfind('/'));
  char path[2048];
  ASSERT_EQ(kivGetErrorTablePath(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), folder + "/KivErr.xml");
  // A buffer too small gives no cut path.
  char small[8];
  EXPECT_NE(kivGetErrorTablePath(small, sizeof small), 0);
  EXPECT_EQ(small[0], '\0');
}

TEST_F(KivStarted, MonitorData) {
  KivDOMElement data = Kiv::getMonitorData();
  ASSERT_NE(data.getRealObj(), nullptr);
  char const *const names[] = {"Memory Allocations", "Memory Frees", "Total Memory Allocated",
                               "Total Memory Freed", "Outstanding Memory"};
  std::vector<long> values;
  int i = 0;
  for (KivDOMNode node = data.getFirstChild(); node.getRealObj() != nullptr;
       node = node.getNextSibling(), ++i) {
    KivDOMElement item(node);
    ASSERT_LT(i, 5);
    EXPECT_EQ(text(item.getNodeName()), "Item");
    KivString name;
    KivDOMElement nameChild = kivElementChild(item, KivString("Name"));
    KivDOMElement valueChild = kivElementChild(item, KivString("Value"));
    ASSERT_TRUE(kivElementText(nameChild, &name));
    EXPECT_EQ(text(name), names[i]);
    long value = 0;
    ASSERT_TRUE(kivElementInteger(valueChild, &value));
    values.push_back(value);
  }
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[4], static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(values[2]) -
                                                              static_cast<uint32_t>(values[3]))));
  EXPECT_GE(values[0], values[1] > 0 ? 1 : 0);
}

// A service element of the test echo library, made by hand; versions as
// given (null: no attribute).
KivService echoService(char const *name, char const *initName, char const *initVersion,
                       char const *destroyName, char const *destroyVersion,
                       char const *libraryChild = "Library") {
  KivService service(KivFactory::getObjectStatic(kivClassService, 0));
  service.setNodeName(KivString(name));
  KivDOMDocument doc = service.getOwnerDocument();
  auto child = [&](char const *tag, char const *value, char const *version) {
    KivDOMElement e = doc.createElement(KivString(tag));
    kivElementSetText(e, KivString(value));
    if (version != nullptr) e.setAttribute(KivString("version"), KivString(version));
    service.appendChild(e);
  };
  child(libraryChild, (std::string(KIV_TEST_SERVICES_DIR) + "/libkivecho.so").c_str(), nullptr);
  child("Fname", initName, initVersion);
  if (destroyName != nullptr) child("DestroyFunctionName", destroyName, destroyVersion);
  return service;
}

// The echo library's probes, reached through a handle of our own.
struct EchoProbes {
  EchoProbes() {
    module = dlopen((std::string(KIV_TEST_SERVICES_DIR) + "/libkivecho.so").c_str(),
                    RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) {
      destroyCalls = reinterpret_cast<long (*)()>(dlsym(module, "EchoDestroyCalls"));
      reset = reinterpret_cast<void (*)()>(dlsym(module, "EchoReset"));
      echoDestroy = reinterpret_cast<void (*)(KivService &, int)>(dlsym(module, "EchoDestroy"));
    }
  }
  ~EchoProbes() {
    if (module != nullptr) dlclose(module);
  }
  void *module = nullptr;
  long (*destroyCalls)() = nullptr;
  void (*reset)() = nullptr;
  void (*echoDestroy)(KivService &, int) = nullptr;
};

class KivUnload : public KivStarted {
 protected:
  void SetUp() override {
    KivStarted::SetUp();
    ASSERT_NE(probes.destroyCalls, nullptr);
    probes.reset();
  }
  EchoProbes probes;
};

TEST_F(KivUnload, DestroyFunctionByVersion) {
  struct Case {
    char const *initName;
    char const *initVersion;
    char const *destroyName;
    char const *destroyVersion;
    long calls;  // destroy functions called
  } const cases[] = {
      // The initialise function's version 1 stands for a destroy function
      // without one: called with the service and 1.
      {"EchoInit", "1", "EchoDestroy", nullptr, 1},
      {"EchoInit", "1", "EchoDestroy", "1", 1},
      {"Init", nullptr, "Destroy", nullptr, 1},
      {"Init", "0", "Destroy", "0", 1},
      // Version 2 is no version: no call, but the service is unloaded.
      {"EchoInit", "1", "EchoDestroy", "2", 0},
      // A name the library does not export: no call.
      {"EchoInit", "1", "NoSuchFunction", "1", 0},
      {"EchoInit", "1", nullptr, nullptr, 0},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(std::string(c.initName) + " " + (c.destroyName ? c.destroyName : "(none)") + " " +
                 (c.destroyVersion ? c.destroyVersion : "(none)"));
    KivService service =
        echoService("EchoUnload", c.initName, c.initVersion, c.destroyName, c.destroyVersion);
    service.init();
    ASSERT_NE(service.getHandler().getRealObj(), nullptr);
    ASSERT_NE(kivElementChild(service, KivString("LibraryHandle")).getRealObj(), nullptr);
    long before = probes.destroyCalls();
    LogCapture log;
    Kiv::unloadService(service);
    EXPECT_EQ(probes.destroyCalls() - before, c.calls);
    EXPECT_EQ(log.count(std::string("Calling ") + (c.destroyName ? c.destroyName : "")), c.calls);
    EXPECT_TRUE(log.contains("EchoUnload unloaded"));
    EXPECT_FALSE(log.contains("Unloading Module"));
    EXPECT_EQ(kivElementChild(service, KivString("LibraryHandle")).getRealObj(), nullptr);
    EXPECT_EQ(service.getHandler().getRealObj(), nullptr);
    // Unloaded: a second call finds no module and does nothing.
    LogCapture again;
    Kiv::unloadService(service);
    EXPECT_TRUE(again.lines().empty());
    // The library's record of a version-1 start that no destroy function
    // ended is ended here, as its destroy function would have.
    if (c.calls == 0 && std::string(c.initName) == "EchoInit") probes.echoDestroy(service, 1);
  }
}

TEST_F(KivUnload, DllNameAndDisplayName) {
  KivService service = echoService("EchoDll", "EchoInit", "1", "EchoDestroy", "1", "Dll");
  KivDOMElement name = service.getOwnerDocument().createElement(KivString("Name"));
  kivElementSetText(name, KivString("The Echo"));
  service.appendChild(name);
  service.init();
  ASSERT_NE(service.getHandler().getRealObj(), nullptr);
  LogCapture log;
  Kiv::unloadService(service);
  std::vector<std::string> lines = log.lines();
  int module = lineOf(lines, "Unloading Module: " + std::string(KIV_TEST_SERVICES_DIR));
  int calling = lineOf(lines, "Calling EchoDestroy");
  int unloaded = lineOf(lines, "The Echo unloaded");
  EXPECT_GE(module, 0);
  EXPECT_GT(calling, module);
  EXPECT_GT(unloaded, calling);
}

TEST_F(KivUnload, NotAServiceOrNotLoadedIsLeftAlone) {
  LogCapture log;
  KivDOMElement plain(KivFactory::getObjectStatic(kivClassDomElement, 0));
  plain.setNodeName(KivString("Plain"));
  KivService notService(plain);
  Kiv::unloadService(notService);
  KivService empty;
  Kiv::unloadService(empty);
  KivService neverLoaded = echoService("EchoIdle", "EchoInit", "1", "EchoDestroy", "1");
  Kiv::unloadService(neverLoaded);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(probes.destroyCalls(), 0);
}

TEST(KivVersionNumbers, OneZero) {
  long major = 7, minor = 7;
  Kiv::version(major, minor);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  // The C form skips a null pointer.
  long onlyMinor = 7;
  KivVersion(nullptr, &onlyMinor);
  EXPECT_EQ(onlyMinor, 0);
  long onlyMajor = 7;
  KivVersion(&onlyMajor, nullptr);
  EXPECT_EQ(onlyMajor, 1);
}

TEST(KivAffinity, TwoProcessorsFromMaskThree) {
  uint64_t before = 0;
  ASSERT_EQ(kivAffinityGet(&before), 0);
  if ((before & 3u) != 3u) GTEST_SKIP() << "processors 0 and 1 are not both available";
  EXPECT_EQ(kivAffinityApply(3), 0);
  uint64_t now = 0;
  ASSERT_EQ(kivAffinityGet(&now), 0);
  EXPECT_EQ(now, 3u);
  EXPECT_EQ(kivAffinityApply(before), 0);
}

TEST(KivAffinity, ZeroDoesNothingAndARefusedMaskIsLogged) {
  LogCapture log;
  EXPECT_EQ(kivAffinityApply(0), 0);
  EXPECT_FALSE(log.contains("affinity"));
  uint64_t before = 0;
  ASSERT_EQ(kivAffinityGet(&before), 0);
  // Processor 63 exists on no test machine.
  if (before >> 63) GTEST_SKIP();
  EXPECT_NE(kivAffinityApply(uint64_t{1} << 63), 0);
  EXPECT_TRUE(log.contains("Processor affinity 0x8000000000000000 refused"));
  uint64_t now = 0;
  ASSERT_EQ(kivAffinityGet(&now), 0);
  EXPECT_EQ(now, before);
}

}  // namespace
