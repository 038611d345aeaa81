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
// Opens the heap (counted). Does nothing while the switch is off. 0x8101 when
// the live-block table cannot be made.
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
namespace kivmt {
constexpr size_t kOffMagic = 0;       // FF 'Q' 'D' 'C'
constexpr size_t kOffTotal = 4;       // total bytes of the block
constexpr size_t kOffSlot = 8;        // slot in the live-block table
constexpr size_t kOffAllocNo = 12;    // allocation number
constexpr size_t kOffLocks = 16;      // lock count
constexpr size_t kOffChecksum = 20;   // header checksum byte
constexpr size_t kOffDataSum = 21;    // data sum (unlocked, sums on)
constexpr size_t kOffAllocLine = 25;  // source line of the (re)allocation
constexpr size_t kOffLockLine = 29;   // source line of the last locking allocation
constexpr size_t kOffZero = 33;       // 33..39 zero
constexpr size_t kOffAllocFile = 40;  // source file of the (re)allocation
constexpr size_t kOffLockFile = 48;   // source file of the last locking allocation
constexpr size_t kOffTrace = 56;      // caller trace text, 0 when none
constexpr size_t kHeader = 64;        // where locked data starts
constexpr size_t kTrailer = 4;        // 'C' 'D' 'Q' FF at total - 4
constexpr size_t kOverhead = kHeader + kTrailer;
constexpr uint64_t kMaxTotal = 0xFFFFFFE0u;
constexpr uint32_t kInitialSlots = 512;
constexpr uint32_t kGrowSlots = 256;
constexpr uint32_t kMaxSlots = 0xFFFEFE;

static_assert(kOffChecksum + 1 == kOffDataSum, "header layout");
static_assert(kOffDataSum + 4 == kOffAllocLine, "header layout");
static_assert(kOffLockLine + 4 == kOffZero, "header layout");
static_assert(kOffAllocFile % 8 == 0 && kOffTrace + 8 == kHeader, "header layout");
static_assert(kHeader % 16 == 0, "locked data keeps malloc's alignment");

// Operation names of the reports, by index.
enum Op {
  kOpAlloc = 0,
  kOpAllocLocked = 1,
  kOpRealloc = 2,
  kOpFree = 3,
  kOpFreeLocked = 4,
  kOpLock = 5,
  kOpSize = 6,
  kOpUnlock = 7,
  kOpClose = 8,
  kOpDup = 11,
};

// Checked operations behind the memory-handle calls. A trace is a text made
// by captureTrace (taken over and freed on failure), or null.
KIV_INTERNAL long checkedAlloc(size_t size, KivMemHandle *out, void **pointer, int zero, int op,
                               char const *file, long line, char *trace);
KIV_INTERNAL long checkedDup(KivMemHandle handle, KivMemHandle *out, char const *file, long line,
                             char *trace);
KIV_INTERNAL long checkedRealloc(size_t size, KivMemHandle *handle, char const *file, long line,
                                 char *trace);
KIV_INTERNAL long checkedFree(KivMemHandle handle, char const *file, long line);
KIV_INTERNAL long checkedFreeLocked(KivMemHandle handle, char const *file, long line);
KIV_INTERNAL long checkedLock(KivMemHandle handle, void **pointer, char const *file, long line);
KIV_INTERNAL long checkedSize(KivMemHandle handle, size_t *size, char const *file, long line);
KIV_INTERNAL long checkedUnlock(KivMemHandle handle, char const *file, long line);

// Caller traces: on when the checking-heap word asks for them (Stack). Frames
// are named from the dynamic symbol table, so functions of an executable get
// names only when it is linked with -rdynamic; others show as addresses.
KIV_INTERNAL bool tracesOn();
// The callers above the given number of frames of the caller's own, as a
// heap text of its exact length (null when nothing could be collected).
KIV_INTERNAL char *captureTrace(int skip);
KIV_INTERNAL void warmUpTraces();

// Reports (made after the heap's semaphore is released).
struct Report {
  uintptr_t handle;
  int problem;
  int op;
  int64_t allocNo;  // -1: not printed
  int level;
  char const *file;  // null prints "Unknown"
  long line;
  long difference;  // problem 11
};
KIV_INTERNAL void report(Report const &r);

// A never-freed block found by the closing check. The fields are copied out
// of the block under the heap's lock.
struct Dump {
  uintptr_t handle;
  unsigned char bytes[16];
  int byteCount;
  char const *file;
  long line;
  uint32_t allocNo;
  uint32_t total;
  char const *trace;  // may be null
};
KIV_INTERNAL void reportDump(Dump const &d);

KIV_INTERNAL long reportLevel();
KIV_INTERNAL long setReportLevel(long level);
KIV_INTERNAL int reportFileOn();
KIV_INTERNAL void setReportFile(int on);

}  // namespace kivmt

#endif
