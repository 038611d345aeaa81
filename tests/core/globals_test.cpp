// The process tables: use counts, scopes, the keyed table, start-up records
// and thread data.
#include <KivProcess.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "core/KivAttach.h"
#include "core/KivGlobals.h"
#include "core/KivRecordToken.h"
#include "core/KivSlots.h"
#include "support/LogCapture.h"

namespace {

constexpr long P = KIV_SCOPE_PROCESS;
constexpr long T = KIV_SCOPE_THREAD;

// Each test starts and ends without tables.
class Globals : public ::testing::Test {
 protected:
  // Slots read as 0 when there are no tables, so a use count of 0 stands for that state too.
  void SetUp() override { ASSERT_EQ(KivGlobalGet(P, kivSlotTablesUses), 0u) << "tables left over"; }
  void TearDown() override {
    while (KivGlobalGet(P, kivSlotTablesUses) != 0) KivGlobalsDestroy();
  }
};

TEST_F(Globals, UseCountsKeepSlotsUntilTheLastDestroy) {
  KivGlobalsInit();
  // Slot 60 is the marker: it must outlive the inner destroy, vanish with the last one and read 0
  // after a rebuild.
  KivGlobalSet(P, 60, 1234);
  KivGlobalsInit();
  EXPECT_EQ(KivGlobalGet(P, kivSlotTablesMagic), KIV_GLOBALS_MAGIC);
  EXPECT_EQ(KivGlobalGet(P, kivSlotTablesUses), 2u);
  KivGlobalsDestroy();
  EXPECT_EQ(KivGlobalGet(P, kivSlotTablesUses), 1u);
  EXPECT_EQ(KivGlobalGet(P, 60), 1234u);
  KivGlobalsDestroy();
  EXPECT_EQ(KivGlobalGet(P, 60), 0u);
  EXPECT_EQ(KivGlobalGet(P, kivSlotTablesUses), 0u);
  // Built anew: zeroed.
  KivGlobalsInit();
  EXPECT_EQ(KivGlobalGet(P, 60), 0u);
  EXPECT_EQ(KivGlobalGet(P, kivSlotTablesUses), 1u);
}

TEST_F(Globals, UnmatchedDestroyLogsAndChangesNothing) {
  LogCapture log;
  KivGlobalsDestroy();
  EXPECT_EQ(log.count("KivGlobalsDestroy"), 1);
  KivGlobalsInit();
  KivGlobalSet(P, 3, 7);
  KivGlobalsDestroy();
  log.clear();
  // One destroy too many must not take the count below zero, or the next init would not bring it
  // to exactly 1.
  KivGlobalsDestroy();
  EXPECT_EQ(log.count("KivGlobalsDestroy"), 1);
  KivGlobalsInit();
  EXPECT_EQ(KivGlobalGet(P, kivSlotTablesUses), 1u);
  EXPECT_EQ(KivGlobalGet(P, 3), 0u);
}

TEST_F(Globals, LockingByScopeAndNumber) {
  EXPECT_EQ(KivGlobalLock(P, 0), 0) << "no tables";
  EXPECT_EQ(KivGlobalGet(P, 5), 0u);
  KivGlobalSet(P, 5, 9);  // does nothing
  KivGlobalsInit();
  EXPECT_EQ(KivGlobalGet(P, 5), 0u);
  struct Case {
    long scope, n;
    int answer;
  };
  // Scope 2 accepts lock numbers 0 to 28, so 28 is granted while 29 and -1 are refused. Scopes 1
  // and 4 are refused whatever the number here.
  for (Case c : {Case{3, 0, 1}, Case{1, 0, 0}, Case{4, 0, 0}, Case{2, 29, 0}, Case{2, -1, 0},
                 Case{2, 0, 1}, Case{2, 28, 1}}) {
    EXPECT_EQ(KivGlobalLock(c.scope, c.n), c.answer) << c.scope << "," << c.n;
    // Only a granted lock is given back.
    if (c.answer) KivGlobalUnlock(c.scope, c.n);
  }
  // Recursive: a second acquisition by the holder does not block.
  ASSERT_EQ(KivGlobalLock(P, 7), 1);
  ASSERT_EQ(KivGlobalLock(P, 7), 1);
  KivGlobalUnlock(P, 7);
  KivGlobalUnlock(P, 7);
}

TEST_F(Globals, OutOfRangeSlotsAndScopesReachNothing) {
  KivGlobalsInit();
  // Slot 69 is the last one, so 70 is the first number past the end.
  for (long n : {-1L, 70L, 1000L}) {
    KivGlobalSet(P, n, 5);
    EXPECT_EQ(KivGlobalGet(P, n), 0u);
  }
  // A write with an unknown scope must not land in slot 3 of the process table either, hence the
  // second read below.
  KivGlobalSet(1, 3, 5);
  EXPECT_EQ(KivGlobalGet(1, 3), 0u);
  EXPECT_EQ(KivGlobalGet(P, 3), 0u);
  KivGlobalSet(P, 69, 5);
  EXPECT_EQ(KivGlobalGet(P, 69), 5u);
  EXPECT_EQ(KivGlobalGetDestructor(P, 0), nullptr);
  EXPECT_EQ(KivGlobalAlloc(T, 16), nullptr);
  void *p = KivGlobalAlloc(P, 16);
  EXPECT_NE(p, nullptr);
  KivGlobalFree(P, p);
}

TEST_F(Globals, UserAndSystemData) {
  KivGlobalsInit();
  int p, q, r;
  KivProcess::setUserData(5, &p);
  // The keys differ by 101, which is also how many keys the table takes, so the second one has to
  // settle in another bucket.
  KivProcess::setUserData(106, &q);  // same home bucket as 5
  // Emptying key 5 must not cut off the search for key 106, which ran into it when it was stored.
  KivProcess::setUserData(5, nullptr);
  EXPECT_EQ(KivProcess::getUserData(106), &q);
  EXPECT_EQ(KivProcess::getUserData(5), nullptr);
  // The new value has to replace the one already stored for 106, not go into the bucket that key 5
  // left free.
  KivProcess::setUserData(106, &r);
  EXPECT_EQ(KivProcess::getUserData(106), &r);
  // 106 still holds one bucket only: 100 more keys fit.
  for (long k = 1000; k < 1100; ++k) KivProcess::setSystemData(k, &p);
  for (long k = 1000; k < 1100; ++k) ASSERT_EQ(KivProcess::getSystemData(k), &p) << k;
  LogCapture log;
  // Key 106 and the 100 system keys make 101, so the table has no bucket left. The value is
  // dropped and the failure logged.
  KivProcess::setUserData(5000, &q);  // the 102nd key
  EXPECT_EQ(KivProcess::getUserData(5000), nullptr);
  EXPECT_TRUE(log.contains("full"));
  // Emptying a key (both values 0) frees its bucket for a new key.
  KivProcess::setSystemData(1000, nullptr);
  EXPECT_EQ(KivProcess::getSystemData(1000), nullptr);
  KivProcess::setUserData(5000, &q);
  EXPECT_EQ(KivProcess::getUserData(5000), &q);
  // Key 0 is no key.
  KivProcess::setUserData(0, &p);
  EXPECT_EQ(KivProcess::getUserData(0), nullptr);
}

TEST_F(Globals, KeyedValuesAreIndependentAndKeysAreUnsigned) {
  KivGlobalsInit();
  int a, b;
  // The key is cut to 32 bits, so -1 and 0xFFFFFFFF name the same entry.
  KivProcess::setSystemData(-1, &a);  // 0xFFFFFFFF
  KivProcess::setUserData(-1, &b);
  // Index 1 selects the system value and index 2 the user value of a key.
  EXPECT_EQ(KivGlobalDataGet(P, 0xFFFFFFFFu, 1), reinterpret_cast<KivWord>(&a));
  EXPECT_EQ(KivProcess::getUserData(-1), &b);
  KivProcess::setSystemData(-1, nullptr);
  EXPECT_EQ(KivProcess::getUserData(-1), &b) << "one value 0 keeps the bucket";
  EXPECT_EQ(KivGlobalDataGet(P, 0xFFFFFFFFu, 3), 0u);
  EXPECT_EQ(KivGlobalDataGet(T, 0xFFFFFFFFu, 2), 0u);
  // The system value is already 0, so clearing the user value leaves both at 0 and the key is gone
  // from the table.
  KivGlobalDataSet(P, 0xFFFFFFFFu, 2, 0);
  EXPECT_EQ(KivGlobalDataFind(P, 0xFFFFFFFFu, 0), nullptr);
}

TEST_F(Globals, NoTablesNoKeyedData) {
  int a;
  KivProcess::setUserData(9, &a);
  EXPECT_EQ(KivProcess::getUserData(9), nullptr);
}

TEST_F(Globals, StartupRecordCountsAndRebuilds) {
  KivGlobalsInit();
  KivStartupRecord rec{kivLockMemory, kivSlotMemoryMagic, kivSlotMemoryCount, 0xBCD9204Au,
                       "KivTestClass"};
  // Init and destroy both answer the use count that results: 1, 2, then 1, 0.
  EXPECT_EQ(KivStartupRecordInit(rec), 1);
  EXPECT_EQ(KivStartupRecordInit(rec), 2);
  EXPECT_EQ(KivGlobalGet(P, kivSlotMemoryMagic), 0xBCD9204Au);
  EXPECT_EQ(KivStartupRecordDestroy(rec), 1);
  EXPECT_EQ(KivStartupRecordDestroy(rec), 0);
  {
    LogCapture log;
    // With the count already at 0, destroy answers -1, logs the class name and leaves the count at
    // 0 instead of wrapping round.
    EXPECT_EQ(KivStartupRecordDestroy(rec), -1);
    EXPECT_TRUE(log.contains("KivTestClass"));
    EXPECT_EQ(KivGlobalGet(P, kivSlotMemoryCount), 0u);
  }
  EXPECT_EQ(KivGlobalGet(P, kivSlotMemoryMagic), 0xBCD9204Au) << "the magic stays";
  // With true as the second argument, init returns with the record's lock still held. That is why
  // two unlocks follow: one for the nested lock, one for this call.
  EXPECT_EQ(KivStartupRecordInit(rec, true), 1);
  // The lock is held by us: it nests.
  EXPECT_EQ(KivGlobalLock(P, kivLockMemory), 1);
  KivGlobalUnlock(P, kivLockMemory);
  KivGlobalUnlock(P, kivLockMemory);
}

TEST_F(Globals, StartupRecordWithoutTables) {
  KivStartupRecord rec{kivLockProcess, kivSlotProcessMagic, kivSlotProcessCount, 0x82A3DC98u,
                       "KivTestClass"};
  // An answer of 0 means nothing was counted, as there are no tables to count in.
  EXPECT_EQ(KivStartupRecordInit(rec), 0);
  LogCapture log;
  EXPECT_EQ(KivStartupRecordDestroy(rec), -1);
  EXPECT_TRUE(log.contains("KivTestClass"));
}

int gDestroyed = 0;
// Adds the word's value, so the total shows which words were handed over.
void countDestroy(KivWord v) { gDestroyed += static_cast<int>(v); }

TEST_F(Globals, ThreadWordsAreTheCallersOwn) {
  // Thread data lives in the thread table of a started process context.
  KivGlobalsInit();
  KivProcess::init();
  KivGlobalSetWithDestructor(T, 2, 40, countDestroy);
  EXPECT_EQ(KivGlobalGet(T, 2), 40u);
  EXPECT_EQ(KivGlobalGetDestructor(T, 2), &countDestroy);
  // A plain set also drops the destroy function stored with the word, so thread exit will not pass
  // 41 to it.
  KivGlobalSet(T, 2, 41);  // no function from now on
  EXPECT_EQ(KivGlobalGetDestructor(T, 2), nullptr);
  // The thread words end at 8, so 9 is just past them.
  for (long n : {-1L, 9L}) {
    KivGlobalSet(T, n, 1);
    EXPECT_EQ(KivGlobalGet(T, n), 0u);
  }
  KivGlobalSetWithDestructor(T, 3, 2, countDestroy);
  KivGlobalSetWithDestructor(T, 4, 0, countDestroy);  // 0: not called
  gDestroyed = 0;
  KivGlobalThreadExit();
  // Word 3 alone adds its 2. Word 2 has lost its function, and word 4 holds 0.
  EXPECT_EQ(gDestroyed, 2);
  // A word without a destroy function stays in the entry for its next
  // thread, here this one again.
  EXPECT_EQ(KivGlobalGet(T, 2), 41u);
  EXPECT_EQ(KivGlobalGet(T, 3), 0u);
  KivProcess::destroy();
  EXPECT_EQ(KivGlobalGet(T, 2), 0u) << "no table, no words";
}

TEST_F(Globals, AttachHasRunAtLoad) {
  EXPECT_NE(kivAttachSemaphore(), nullptr);
  EXPECT_NE(kivAttachModuleHandle(), nullptr);
  // A repeated attach answers 0, the work having been done at load.
  EXPECT_EQ(kivAttach(), 0);
}

TEST_F(Globals, UnloadHooksRunInReverseAtExit) {
  // The hooks run when a process ends, so a separate program has to run to its end and print what
  // happened.
  FILE *out = popen(KIV_TEST_PROGS_DIR "/globals_unload_prog", "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  // The output is read to its end first; pclose then waits for the program and returns its exit
  // status.
  EXPECT_EQ(pclose(out), 0);
  EXPECT_EQ(text, "registers\nthird\nsecond\nfirst\n");
}

TEST_F(Globals, LastDestroyEmptiesTheTokenTable) {
  int record;
  KivGlobalsInit();
  KivGlobalsInit();
  uint32_t t = kivTokenPut(&record, 7);
  ASSERT_NE(t, 0u);
  KivGlobalsDestroy();
  // Two inits were made, so this destroy leaves one use and the token must still resolve.
  EXPECT_EQ(kivTokenGet(t, 7), &record) << "not the last destroy";
  KivGlobalsDestroy();
  EXPECT_EQ(kivTokenGet(t, 7), nullptr);
}

TEST_F(Globals, IteratorOnlyInThreadScope) {
  // A process scope iterator can be made, but it has nothing to visit: next answers 0 at once and
  // set has no effect.
  KivThreadSlotIterator *it = KivThreadSlotIteratorNew(P, 1);
  ASSERT_NE(it, nullptr);
  KivWord w = 7;
  EXPECT_EQ(KivThreadSlotIteratorNext(it, &w), 0);
  KivThreadSlotIteratorSet(it, 5);
  KivThreadSlotIteratorFree(it);
  // Unlike the wrong scope above, a word number out of range yields no iterator at all.
  EXPECT_EQ(KivThreadSlotIteratorNew(T, 9), nullptr);
}

}  // namespace
