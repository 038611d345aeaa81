// KivMemory's start and stop, the counting routines' leak reports, the
// statistics histogram and the exported helpers.
#include <KivMemory.h>
#include <KivNative.h>
#include <KivStatistics.h>
#include <gtest/gtest.h>

#include "core/KivGlobals.h"
#include "core/KivSlots.h"
#include "memory/KivAlloc.h"
#include "memory/KivMemoryOptions.h"
#include "memory/_KivMM.h"
#include "memory/_KivMemoryTest.h"
#include "own_registry.h"
#include "support/LogCapture.h"

namespace {

// Both texts are matched whole. The 2 comes from the tests that use them: each allocates three
// blocks and frees one before the last destroy. The count lines differ in case, "leaks" here and
// "Leaks" below, so the two cannot share a tail.
char const kCountingLeak[] =
    "KIVAlloc Routines Memory Leak Detected\n\n2 leaks detected.\n\nTo debug memory issues, run:\n"
    "\tkdebug khost10.exe\nwith configuration:\n\t<Logging><KivDebugger/></Logging>";
char const kObjectLeak[] =
    "C++ Memory Allocation Leak Detected\n\n2 Leaks Detected.\n\nTo debug memory issues, run:\n"
    "\tkdebug khost10.exe\nwith configuration:\n\t<Logging><KivDebugger/></Logging>";

// The process tables exist for each test; the option words start at 0.
class MemoryManager : public ::testing::Test {
 protected:
  void SetUp() override {
    useOwnRegistry();
    KivGlobalsInit();
  }
  void TearDown() override {
    kivMemClearOptions();
    KivGlobalsDestroy();
  }
  LogCapture log;
};

TEST_F(MemoryManager, CountsItsInvocations) {
  KivMemory::init();
  KivMemory::init();
  EXPECT_EQ(log.count("Initializating KivMemory, invocation #1, for current process"), 1);
  EXPECT_EQ(log.count("Initializating KivMemory, invocation #2, for current process"), 1);
  EXPECT_EQ(log.count("Forcing use of native memory manager"), 1);
  // Two inits need two destroys: the first only lowers the count from 2 to 1, and the second,
  // reaching 0, does the work and logs it.
  KivMemory::destroy();
  EXPECT_EQ(log.count("Destroying KivMemory"), 0);
  KivMemory::destroy();
  EXPECT_EQ(log.count("Destroying KivMemory"), 1);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotMemoryMagic), 0xBCD9204Au);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotMemoryCount), 0u);

  // A destroy without an init changes nothing; the next init starts again.
  log.clear();
  KivMemory::destroy();
  EXPECT_EQ(log.count("Destroying KivMemory"), 0);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotMemoryCount), 0u);
  KivMemory::init();
  EXPECT_EQ(log.count("Initializating KivMemory, invocation #1, for current process"), 1);
  EXPECT_EQ(log.count("Forcing use of native memory manager"), 1);
  KivMemory::destroy();
}

TEST_F(MemoryManager, WithoutTheProcessTablesNothingIsCounted) {
  // SetUp made the tables, so they are taken away here. With no slot to count in, init() reports
  // invocation #0 and does not force the native manager.
  KivGlobalsDestroy();
  KivMemory::init();
  EXPECT_EQ(log.count("Initializating KivMemory, invocation #0, for current process"), 1);
  EXPECT_EQ(log.count("Forcing use of native memory manager"), 0);
  // TearDown destroys the tables, so they are made again for it.
  KivGlobalsInit();
}

TEST_F(MemoryManager, ExportedHelpers) {
  EXPECT_EQ(KivMemory::getStatistic(0), 0u);
  EXPECT_EQ(KivMemory::getStatistic(7), 0u);
  EXPECT_EQ(KivSetMemoryAllocatorFunc(nullptr, nullptr, nullptr), 1);
  int x = 0;
  EXPECT_EQ(KivSetMemoryAllocatorFunc(&x, &x, &x), 1);
  EXPECT_EQ(KivNativeLock(&x), &x);
  EXPECT_EQ(KivNativeUnlock(&x), 0);
}

TEST_F(MemoryManager, CountingLeaksAreReportedByTheLastDestroy) {
  kivMemSetOption(KIV_MEM_OPTION_KIVALLOC, KIV_MEM_DIAG_COUNT);
  kivMemSetStatistic(1, 40);  // counts from before the start are dropped
  KivMemory::init();
  KivMemory::init();
  EXPECT_EQ(KivMemory::getStatistic(1), 0u);
  void *a = kivCountingMalloc(8);
  void *b = kivCountingCalloc(2, 8);
  void *c = kivCountingMalloc(8);
  // Three allocations less this free leave the 2 leaks of the expected text.
  kivCountingFree(b);
  KivMemory::destroy();
  EXPECT_FALSE(log.contains("Leak Detected"));
  KivMemory::destroy();
  EXPECT_EQ(log.count(kCountingLeak), 1);
  EXPECT_EQ(log.count("Leak Detected"), 1);
  // Counting is off after the last destroy.
  kivCountingFree(a);
  kivCountingFree(c);
  // Only the free of b was counted; a and c went back after counting had stopped.
  EXPECT_EQ(KivMemory::getStatistic(2), 1u);
}

TEST_F(MemoryManager, CountingWithoutCountReportsNothing) {
  // SIZES is enough to make the counters run, 3 allocations and 1 free, but the leak report needs
  // COUNT. The two blocks still open at destroy() therefore go unmentioned.
  kivMemSetOption(KIV_MEM_OPTION_KIVALLOC, KIV_MEM_DIAG_SIZES);
  KivMemory::init();
  void *blocks[3] = {kivCountingMalloc(4), kivCountingMalloc(4), kivCountingMalloc(4)};
  kivCountingFree(blocks[0]);
  EXPECT_EQ(KivMemory::getStatistic(1), 3u);
  EXPECT_EQ(KivMemory::getStatistic(2), 1u);
  KivMemory::destroy();
  EXPECT_FALSE(log.contains("Leak Detected"));
  kivCountingFree(blocks[1]);
  kivCountingFree(blocks[2]);
}

TEST_F(MemoryManager, MoreFreesThanAllocationsReportNothing) {
  kivMemSetOption(KIV_MEM_OPTION_KIVALLOC, KIV_MEM_DIAG_COUNT);
  // Allocated before init() and freed after it, the block adds to the frees but not to the
  // allocations. The difference is 0 - 1, which in unsigned arithmetic would be a huge number and
  // must not be reported as leaks.
  void *early = kivCountingMalloc(4);
  KivMemory::init();
  kivCountingFree(early);
  KivMemory::destroy();
  EXPECT_FALSE(log.contains("Leak Detected"));
}

TEST_F(MemoryManager, ObjectLeaksAreReportedWithCPPAllocCount) {
  kivMemSetOption(KIV_MEM_OPTION_CPPALLOC, KIV_MEM_DIAG_COUNT);
  kivMemSetOption(KIV_MEM_OPTION_KIVALLOC, KIV_MEM_DIAG_SIZES);  // resets statistics 1 to 4
  KivMemory::init();
  void *a = kivAlloc(16);
  void *b = kivAlloc(16);
  void *c = kivAlloc(16);
  kivFree(b);
  KivMemory::destroy();
  EXPECT_EQ(log.count(kObjectLeak), 1);
  kivFree(a);
  kivFree(c);
}

TEST_F(MemoryManager, TheCheckingHeapWordSwitchesTheHeapOn) {
  kivMemSetOption(KIV_MEM_OPTION_QDALLOC, KIV_MEM_DIAG_CHECK);
  KivMemory::init();
  ASSERT_TRUE(kivMemCheckingOn());
  KivMemHeapState state{};
  kivMemGetHeapState(&state);
  EXPECT_EQ(state.openCount, 1);
  EXPECT_EQ(state.guardOn, 0);
  EXPECT_EQ(state.sumsOn, 1);
  EXPECT_EQ(state.reportFile, 0);
  EXPECT_EQ(state.reportLevel, 3);

  // The 7 is there to be overwritten: a failed allocation must set the handle to 0, not leave the
  // old value.
  KivMemHandle h = 7;
  EXPECT_EQ(_KivMMAlloc(0, &h, 0, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(log.contains("Problem : Requested memory size of 0!"));
  ASSERT_EQ(_KivMMAlloc(10, &h, 0, __FILE__, __LINE__), 0);
  size_t size = 0;
  EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);

  KivMemory::destroy();
  EXPECT_FALSE(kivMemCheckingOn());
  EXPECT_FALSE(log.contains("Closing check"));
  // With the heap off, size 0 is a block.
  ASSERT_EQ(_KivMMAlloc(0, &h, 0, __FILE__, __LINE__), 0);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

// The bucket is the position of the highest set bit in the low 32 bits of the size. 1535 is 1024 +
// 511, so bit 10 decides; 0 has no bit and shares bucket 0 with 1; -1 becomes 0xFFFFFFFF and lands
// in 31; 0x100000000 + 2 loses its upper half and counts as 2, bucket 1.
TEST(Statistics, SizesFallIntoPowerOfTwoBuckets) {
  struct Case {
    long size;
    long bucket;
  } const cases[] = {{0, 0},
                     {1, 0},
                     {2, 1},
                     {3, 1},
                     {1024, 10},
                     {1535, 10},
                     {0xFFFFFFFFL, 31},
                     {-1, 31},
                     {0x100000000L + 2, 1}};
  for (Case const &c : cases) {
    SCOPED_TRACE(c.size);
    // The counters belong to the whole process and several cases share a bucket, so each case
    // compares with values read just before.
    long before = KivStatistics::getBlockAllocCount(c.bucket);
    long count = KivStatistics::getAllocCount();
    long total = KivStatistics::getTotalAllocSize();
    KivStatistics::notifyAlloc(c.size);
    EXPECT_EQ(KivStatistics::getBlockAllocCount(c.bucket), before + 1);
    EXPECT_EQ(KivStatistics::getAllocCount(), count + 1);
    // The total wraps in 32 bits: adding the size -1 there is the same as taking 1 away.
    EXPECT_EQ((uint32_t)KivStatistics::getTotalAllocSize(), (uint32_t)total + (uint32_t)c.size);
  }
  EXPECT_EQ(KivStatistics::getAllocBlockCount(), 32);
  EXPECT_EQ(KivStatistics::getBlockAllocCount(32), 0);
  EXPECT_EQ(KivStatistics::getBlockAllocCount(-1), 0);
  EXPECT_EQ(KivStatistics::getBlockFreeCount(32), 0);

  long frees = KivStatistics::getFreeCount();
  // 20 lies between 16 and 31, hence bucket 4.
  long freeBucket = KivStatistics::getBlockFreeCount(4);
  KivStatistics::notifyFree(20);
  EXPECT_EQ(KivStatistics::getFreeCount(), frees + 1);
  EXPECT_EQ(KivStatistics::getBlockFreeCount(4), freeBucket + 1);

  long allocations = KivStatistics::getAllocCount();
  // init() clears the allocation buckets but leaves the totals and the free buckets as they were,
  // so these are checked against the values read before it.
  KivStatistics::init();
  for (long i = 0; i < 32; ++i) EXPECT_EQ(KivStatistics::getBlockAllocCount(i), 0) << i;
  EXPECT_EQ(KivStatistics::getAllocCount(), allocations);
  EXPECT_EQ(KivStatistics::getFreeCount(), frees + 1);
  EXPECT_EQ(KivStatistics::getBlockFreeCount(4), freeBucket + 1);
}

}  // namespace
