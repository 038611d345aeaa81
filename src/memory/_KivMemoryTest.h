// The checking heap: a debugging allocator behind the memory-handle calls.
//
// While the switch _gKivEnableMemCheck is on, every memory handle is the
// address of a checked block: a 64-byte header, the caller's data (with an
// optional guard area) and a 4-byte trailer. A table records every live block,
// each call checks the block it is given, and every problem is reported as log
// lines or appended to "memtest.ert". The last close reports the blocks that
// were never freed.
//
// Handles must not be carried across a change of the switch.
#ifndef KIV_MEMORY_KIVMEMORYTEST_H
#define KIV_MEMORY_KIVMEMORYTEST_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"

// Control operations (the memory manager calls them at its first start and
// last stop).
KIV_INTERNAL void kivMemSetChecking(int on);
KIV_INTERNAL int kivMemCheckingOn();
// Opens the heap (counted). Does nothing while the switch is off.
// KIV_MM_ERROR when the live-block table cannot be made.
KIV_INTERNAL long kivMemInit();
// The guard area is on only when noGuard is 0 and size is at least 1.
KIV_INTERNAL void kivMemSetGuard(long size, int noGuard, int noSums, int reportFile);
// 0, 1 and 2 are taken as they are, anything else gives 3. Answers the
// previous level.
KIV_INTERNAL long kivMemSetReportLevel(long level);
// Closes the heap (counted); the last close reports what was never freed.
KIV_INTERNAL long QdmmClose(char const *file, long line);

// What the heap holds now, for tests and diagnostics.
struct KivMemHeapState {
  uint32_t capacity;    // slots of the live-block table
  uint32_t live;        // slots in use
  uint32_t allocCount;  // allocations so far (the next allocation number)
  uint32_t freeCount;
  long openCount;
  uint32_t guardSize;
  int guardOn;
  int sumsOn;
  int reportFile;
  long reportLevel;
};
KIV_INTERNAL void kivMemGetHeapState(KivMemHeapState *state);

// Block layout. All integers little-endian.
namespace kiv {
constexpr size_t kMemTestOffMagic = 0;       // FF 'Q' 'D' 'C'
constexpr size_t kMemTestOffTotal = 4;       // total bytes of the block
constexpr size_t kMemTestOffSlot = 8;        // slot in the live-block table
constexpr size_t kMemTestOffAllocNo = 12;    // allocation number
constexpr size_t kMemTestOffLocks = 16;      // lock count
constexpr size_t kMemTestOffChecksum = 20;   // header checksum byte
constexpr size_t kMemTestOffDataSum = 21;    // data sum (unlocked, sums on)
constexpr size_t kMemTestOffAllocLine = 25;  // source line of the (re)allocation
constexpr size_t kMemTestOffLockLine = 29;   // source line of the last locking allocation
constexpr size_t kMemTestOffZero = 33;       // 33..39 zero
constexpr size_t kMemTestOffAllocFile = 40;  // source file of the (re)allocation
constexpr size_t kMemTestOffLockFile = 48;   // source file of the last locking allocation
constexpr size_t kMemTestOffTrace = 56;      // caller trace text, 0 when none
constexpr size_t kMemTestHeader = 64;        // where locked data starts
constexpr size_t kMemTestTrailer = 4;        // 'C' 'D' 'Q' FF at total - 4
constexpr size_t kMemTestOverhead = kMemTestHeader + kMemTestTrailer;
constexpr uint64_t kMemTestMaxTotal = 0xFFFFFFE0u;
constexpr uint32_t kMemTestInitialSlots = 512;
constexpr uint32_t kMemTestGrowSlots = 256;
constexpr uint32_t kMemTestMaxSlots = 0xFFFEFE;

static_assert(kMemTestOffChecksum + 1 == kMemTestOffDataSum, "header layout");
static_assert(kMemTestOffDataSum + 4 == kMemTestOffAllocLine, "header layout");
static_assert(kMemTestOffLockLine + 4 == kMemTestOffZero, "header layout");
static_assert(kMemTestOffAllocFile % 8 == 0 && kMemTestOffTrace + 8 == kMemTestHeader,
              "header layout");
static_assert(kMemTestHeader % 16 == 0, "locked data keeps malloc's alignment");

// Operation names of the reports, by index.
enum MemTestOp {
  kMemTestOpAlloc = 0,
  kMemTestOpAllocLocked = 1,
  kMemTestOpRealloc = 2,
  kMemTestOpFree = 3,
  kMemTestOpFreeLocked = 4,
  kMemTestOpLock = 5,
  kMemTestOpSize = 6,
  kMemTestOpUnlock = 7,
  kMemTestOpClose = 8,
  kMemTestOpDup = 11,
};

// Checked operations behind the memory-handle calls. A trace is a text made
// by memTestCaptureTrace (taken over and freed on failure), or null.
KIV_INTERNAL long memTestAlloc(size_t size, KivMemHandle *out, void **pointer, int zero, int op,
                               char const *file, long line, char *trace);
KIV_INTERNAL long memTestDup(KivMemHandle handle, KivMemHandle *out, char const *file, long line,
                             char *trace);
KIV_INTERNAL long memTestRealloc(size_t size, KivMemHandle *handle, char const *file, long line,
                                 char *trace);
KIV_INTERNAL long memTestFree(KivMemHandle handle, char const *file, long line);
KIV_INTERNAL long memTestFreeLocked(KivMemHandle handle, char const *file, long line);
KIV_INTERNAL long memTestLock(KivMemHandle handle, void **pointer, char const *file, long line);
KIV_INTERNAL long memTestSize(KivMemHandle handle, size_t *size, char const *file, long line);
KIV_INTERNAL long memTestUnlock(KivMemHandle handle, char const *file, long line);

// Caller traces: on when the checking-heap word asks for them (Stack). Frames
// are named from the dynamic symbol table, so functions of an executable get
// names only when it is linked with -rdynamic; others show as addresses.
KIV_INTERNAL bool memTestTracesOn();
// The callers above the given number of frames of the caller's own, as a
// heap text of its exact length (null when nothing could be collected).
KIV_INTERNAL char *memTestCaptureTrace(int skip);
KIV_INTERNAL void memTestWarmUpTraces();

// Reports (made after the heap's semaphore is released).
struct MemTestReport {
  uintptr_t handle;
  int problem;
  int op;
  int64_t allocNo;  // -1: not printed
  int level;
  char const *file;  // null prints "Unknown"
  long line;
  long difference;  // problem 11
};
KIV_INTERNAL void memTestReport(MemTestReport const &r);

// A never-freed block found by the closing check. The fields are copied out
// of the block under the heap's lock.
struct MemTestDump {
  uintptr_t handle;
  unsigned char bytes[16];
  int byteCount;
  char const *file;
  long line;
  uint32_t allocNo;
  uint32_t total;
  char const *trace;  // may be null
};
KIV_INTERNAL void memTestReportDump(MemTestDump const &d);

KIV_INTERNAL long memTestReportLevel();
KIV_INTERNAL long memTestSetReportLevel(long level);
KIV_INTERNAL int memTestReportFileOn();
KIV_INTERNAL void memTestSetReportFile(int on);

}  // namespace kiv

#endif
