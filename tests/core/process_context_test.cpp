// The process context: counted start-up and shut-down, the IDs, the
// instance handle, the signal hook and the shutting-down state.
#include <KivDebugBreak.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivProcessUpper.h"
#include "support/LogCapture.h"
#include "xml/KivRTagManager.h"
#include "xml/KivTagBuiltin.h"

namespace {

// SetUp leaves KivProcess itself unstarted, so each test begins with a count of 0 and must match
// its own init and destroy calls. A start left open would carry its count into the next test.
// TearDown undoes the factory before the globals, the reverse of SetUp.
class ProcessContext : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    KivFactory::init();
    kivTagClassesRegister();
  }
  void TearDown() override {
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
};

std::vector<int> gSignals;
// The handler is set as a plain function pointer and so cannot capture; it reports through a
// global, which the signal test empties before use.
void recordSignal(int code) { gSignals.push_back(code); }

// The calling thread's system ID, from the proc file system.
long threadIdFromProc() {
  // The link reads "<pid>/task/<tid>", so its last part is the thread's ID.
  std::string link = std::filesystem::read_symlink("/proc/thread-self").filename().string();
  return std::stol(link);
}

long processIdFromProc() {
  // Here the link is the bare process ID.
  return std::stol(std::filesystem::read_symlink("/proc/self").filename().string());
}

TEST_F(ProcessContext, InitAndDestroyAreCounted) {
  LogCapture capture;
  KivProcess::init();
  KivProcess::init();
  EXPECT_TRUE(capture.contains("Initializating KivProcess, invocation #1, for current process"));
  EXPECT_TRUE(capture.contains("Initializating KivProcess, invocation #2, for current process"));
  // This takes the count from 2 to 1, so the shut-down must not run yet.
  KivProcess::destroy();
  EXPECT_FALSE(capture.contains("Destroying KivProcess"));
  EXPECT_FALSE(kivProcessShuttingDown());
  KivProcess::destroy();
  EXPECT_EQ(capture.count("Destroying KivProcess"), 1);
  // Unmatched: logged, nothing else.
  KivProcess::destroy();
  EXPECT_TRUE(capture.contains("KivProcess: destroy without a matching init: ignored"));
  EXPECT_EQ(capture.count("Destroying KivProcess"), 1);
  // A later start counts from 1 again.
  KivProcess::init();
  // The capture covers the whole test: one "#1" line came from the first start and one from this
  // restart.
  EXPECT_EQ(capture.count("invocation #1, for current process"), 2);
  KivProcess::destroy();
}

TEST_F(ProcessContext, IdsAndInstanceHandle) {
  EXPECT_EQ(KivProcess::getProcessID(), 0);
  KivProcess::init();
  EXPECT_EQ(KivProcess::getProcessID(), processIdFromProc());
  EXPECT_EQ(KivProcess::getCurrThreadID(), threadIdFromProc());
  EXPECT_NE(KivProcess::getInstanceHandle(), nullptr);
  long other = 0;
  // The link is resolved for the thread that reads it, so both IDs are taken and compared inside
  // the new thread and only the outcome is passed out.
  std::thread t([&] { other = KivProcess::getCurrThreadID() == threadIdFromProc() ? 1 : 0; });
  t.join();
  EXPECT_EQ(other, 1);
  LogCapture capture;
  KivProcess::notifyKivDestroy();
  EXPECT_TRUE(capture.contains("Pre Destroy KivProcess"));
  EXPECT_TRUE(kivProcessShuttingDown());
  // The announcement alone already makes the process ID 0, before destroy has run.
  EXPECT_EQ(KivProcess::getProcessID(), 0);
  // The announcement does not lower the count, so this destroy is still needed to match the init.
  KivProcess::destroy();
  KivProcess::init();
  EXPECT_FALSE(kivProcessShuttingDown());
  EXPECT_EQ(KivProcess::getProcessID(), processIdFromProc());
  KivProcess::destroy();
}

TEST_F(ProcessContext, SignalCallsTheHandlerOnce) {
  gSignals.clear();
  KivProcess::init();
  KivProcess::signal(3);  // no handler: nothing
  KivProcess::setSignalHandler(&recordSignal);
  KivProcess::signal(7);
  EXPECT_EQ(gSignals, std::vector<int>{7});
  // Null takes the handler away, so code 8 leaves the record at {7}.
  KivProcess::setSignalHandler(nullptr);
  KivProcess::signal(8);
  EXPECT_EQ(gSignals, std::vector<int>{7});
  KivProcess::destroy();
}

TEST_F(ProcessContext, TagManagerStaysUntilTheLastDestroyAndIsNotMadeAfterIt) {
  KivProcess::init();
  // The handle is held over the restart, so the old manager's address cannot be given to the new
  // one and the inequality at the end means a new object.
  KivTagManager before = KivProcess::getTagManager();
  ASSERT_NE(before.getRealObj(), nullptr);
  long const tag = KivProcess::nameToTag(KivString("ProcessContextName"));
  KivProcess::notifyKivDestroy();
  EXPECT_EQ(KivProcess::getTagManager(), before);
  EXPECT_EQ(KivProcess::nameToTag(KivString("ProcessContextName")), tag);
  KivProcess::destroy();
  // Shut down: nothing is made until the next start.
  EXPECT_EQ(KivProcess::getTagManager().getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::nameToTag(KivString("ProcessContextName")), 0);
  KivProcess::init();
  KivTagManager after = KivProcess::getTagManager();
  EXPECT_NE(after.getRealObj(), nullptr);
  EXPECT_NE(after, before);
  KivProcess::destroy();
}

TEST_F(ProcessContext, Allocator) {
  // Allocation works without init: this test never starts the context.
  void *p = KivProcess::allocate(64);
  ASSERT_NE(p, nullptr);
  KivProcess::free(p);
  // A negative size gives null and is not turned into a huge unsigned one.
  EXPECT_EQ(KivProcess::allocate(-1), nullptr);
}

TEST(DebugBreak, WithoutATracerItOnlyLogs) {
  LogCapture capture;
  KivDebugBreak::breakPoint();  // would end the process with SIGTRAP under no
                                // tracer
  EXPECT_TRUE(capture.contains("no debugger attached"));
}

}  // namespace
