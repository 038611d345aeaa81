// Instance accounting: counting one late, the report and the name table.
#include <KivFactory.h>
#include <KivLogger.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"
#include "core/KivInstanceHooks.h"
#include "logger/KivLoggerState.h"
#include "memory/KivMemoryOptions.h"
#include "object_test_classes.h"
#include "support/LogCapture.h"

namespace {

// The same number as in KivTestCounter_CLASS, so names and bindings made with it apply to the
// counter objects and handles that the tests create.
constexpr long kCounterID = 0x7F001;

// One unit per byte. The cast through unsigned char keeps a byte above 0x7F from being
// sign-extended, so 0xE9 becomes 0x00E9 and not 0xFFE9. No terminator is stored; addName passes
// the length instead.
std::vector<unsigned short> unitsOf(char const *text) {
  std::vector<unsigned short> u;
  for (char const *p = text; *p != '\0'; ++p) u.push_back(static_cast<unsigned char>(*p));
  return u;
}

void addName(char const *name, long id) {
  std::vector<unsigned short> u = unitsOf(name);
  KivDebuggerAddName(u.data(), static_cast<long>(u.size()), id);
}

class Accounting : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    // Must come before KivDebuggerInit: with the options cleared, the same call leaves counting
    // off, as the last test shows.
    kivMemSetOption(KIV_MEM_OPTION_KIV, KIV_MEM_DIAG_COUNT);
    KivDebuggerInit();
    ASSERT_TRUE(kivInstanceCountingOn());
  }
  void TearDown() override {
    // report() has already made the destroy that matches SetUp's init, and a second one would be
    // unmatched.
    if (!reported) KivDebuggerDestroy();
    kivInstanceSetNameTable(false);
    kivMemClearOptions();
    // Gives back the references that keep the objects alive. This comes after the report, so these
    // releases can't reduce its counts.
    for (KivRObject *o : leaked) o->release();
    KivGlobalsDestroy();
  }
  // A real object that nothing frees before the report.
  KivRObject *leak(KivRObject *o) {
    // The test's own reference, held until TearDown.
    o->addRef();
    leaked.push_back(o);
    return o;
  }
  // The report's lines.
  std::vector<std::string> report() {
    // Capturing starts before the destroy call because that call writes the report.
    LogCapture capture;
    KivDebuggerDestroy();
    reported = true;
    EXPECT_FALSE(kivInstanceCountingOn());
    std::vector<std::string> out;
    for (std::string const &l : capture.lines())
      if (l.find("not freed") != std::string::npos) out.push_back(l);
    return out;
  }
  // Counts the last object made on this thread: the next one fixes its class.
  static void flush() { delete new KivRObject(); }

  std::vector<KivRObject *> leaked;
  bool reported = false;
};

TEST_F(Accounting, LeakedRealObjectsAreReportedByName) {
  KivLogger::init();
  kivInstanceSetNameTable(true);
  addName("TestCounter", kCounterID);
  for (int i = 0; i < 3; ++i) leak(new KivRTestCounter());
  // Ties the real class of the object to the id that addName used. The second argument is 0 for
  // real objects and 1 for handles.
  KivDebuggerBindClass(kCounterID, 0, kivDebuggerClassKey(leaked[0]));
  flush();
  std::vector<std::string> lines = report();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "3 instances of TestCounter not freed");
  EXPECT_EQ(kivLoggerAutoClose(), 0);  // a report keeps the log window open
  KivLogger::destroy();
}

TEST_F(Accounting, OneLeakedObjectHasNoPlural) {
  kivInstanceSetNameTable(true);
  addName("TestCounter", kCounterID);
  KivDebuggerBindClass(kCounterID, 0, kivDebuggerClassKey(leak(new KivRTestCounter())));
  flush();
  EXPECT_EQ(report(), std::vector<std::string>{"1 instance of TestCounter not freed"});
}

TEST_F(Accounting, UnnamedClassIsUnknown) {
  leak(new KivRTestCounter());
  leak(new KivRTestCounter());
  flush();
  EXPECT_EQ(report(), std::vector<std::string>{"2 instances of <Unknown Class> not freed"});
}

TEST_F(Accounting, ObjectsFreedInTimeGiveNoLine) {
  {
    KivTestCounter a(new KivRTestCounter());
    KivTestCounter b(new KivRTestCounter());
    // Shares a's object, so the block ends with three handles and two real objects gone.
    KivTestCounter c(a);
  }
  flush();
  EXPECT_TRUE(report().empty());
}

TEST_F(Accounting, PendingObjectDestroyedFirstIsCountedNeitherWay) {
  // Made and destroyed before any other object: nothing was counted, so a
  // destroyed count can't go below the created one.
  delete new KivRTestCounter();
  leak(new KivRTestCounter());
  flush();
  EXPECT_EQ(report(), std::vector<std::string>{"1 instance of <Unknown Class> not freed"});
}

TEST_F(Accounting, LeakedHandlesAreCountedOnTheHandleSide) {
  kivInstanceSetNameTable(true);
  addName("TestCounter", kCounterID);
  KivDebuggerBindClass(kCounterID, 1, 0);
  KivTestCounter *h = new KivTestCounter();
  { KivObject next; }  // counts h: its class is known now
  // The tag is the class id with the top bit set: 0x7F001 gives 0x8007F001.
  EXPECT_EQ(h->_kivTag, static_cast<uint32_t>(kCounterID) | 0x80000000u);
  EXPECT_EQ(report(), std::vector<std::string>{"1 instance of TestCounter not freed"});
  delete h;
}

// Nothing flushes here: the exit of the thread is what gets its last object counted.
TEST_F(Accounting, ObjectPendingAtThreadExitIsCounted) {
  KivRObject *made = nullptr;
  std::thread t([&] {
    made = new KivRTestCounter();
    made->addRef();
  });
  t.join();
  // Not through leak(): the thread already took the reference, and a second one would never be
  // given back.
  leaked.push_back(made);
  EXPECT_EQ(report(), std::vector<std::string>{"1 instance of <Unknown Class> not freed"});
}

TEST_F(Accounting, FactoryBindsRegisteredClassesWithTheNameTable) {
  KivFactory::init();
  kivInstanceSetNameTable(true);
  addName("TestCounter", kCounterID);
  // The name table is already on, so registration binds the class itself and the test makes no
  // KivDebuggerBindClass call.
  KivFactory::registerInternalClass(kCounterID, new KivTestCounter(), new KivRTestCounter());
  leak(new KivRTestCounter());
  flush();
  std::vector<std::string> lines = report();
  // Only after the report, which must still find the prototype alive to reach two instances.
  KivFactory::unregisterClass(kCounterID);
  KivFactory::destroy();
  // The prototype and the made object (besides the prototype's handle).
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2 instances of TestCounter not freed"),
            lines.end())
      << ::testing::PrintToString(lines);
}

TEST_F(Accounting, FirstNameOfAnIdWins) {
  KivDebuggerBindClass(77, 1, 0);
  addName("First", 77);
  addName("Second", 77);
  char *name = nullptr;
  EXPECT_EQ(KivDebuggerFindNameByClassID(77, &name), 1);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "First");
  // An id without a name also answers 1, so callers must test the pointer, which is set to null.
  EXPECT_EQ(KivDebuggerFindNameByClassID(78, &name), 1);
  EXPECT_EQ(name, nullptr);
}

TEST_F(Accounting, UnmatchedDestroyChangesNothing) {
  // Matches the init in SetUp, which makes the next destroy the unmatched one.
  KivDebuggerDestroy();
  reported = true;
  LogCapture capture;
  KivDebuggerDestroy();
  EXPECT_TRUE(capture.contains("destroy without a matching init"));
  EXPECT_EQ(KivDebuggerLockTable(), nullptr);
}

TEST(AccountingOff, SwitchFollowsTheStartupOption) {
  KivGlobalsInit();
  kivMemClearOptions();
  LogCapture capture;
  KivDebuggerInit();
  EXPECT_FALSE(kivInstanceCountingOn());
  _KivDebugTable *t = KivDebuggerLockTable();
  // The table exists even while counting is off.
  EXPECT_NE(t, nullptr);
  if (t != nullptr) KivDebuggerUnlockTable();
  // Inits nest: of the two destroys that follow, only one logs the teardown.
  KivDebuggerInit();
  KivDebuggerDestroy();
  KivDebuggerDestroy();
  EXPECT_TRUE(capture.contains("Initializating KivDebugger, invocation #1, for current process"));
  EXPECT_TRUE(capture.contains("Initializating KivDebugger, invocation #2, for current process"));
  EXPECT_EQ(capture.count("Destroying KivDebugger"), 1);
  KivGlobalsDestroy();
}

}  // namespace
