// The memory manager's start and stop, its leak reports, and the exported
// helpers that need no state.
//
// The first init of a process (and the first after a complete stop) switches
// the checking heap on when the checking-heap word asks for it, opens it, and
// switches the counting routines on when the counting word is nonzero; the
// last destroy reports leaks of the counting routines and of the class
// allocator, closes the checking heap and switches it off.
#include <KivMemory.h>
#include <KivNative.h>

#include <cstdint>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "memory/KivAlloc.h"
#include "memory/KivMemoryOptions.h"
#include "memory/_KivMemoryTest.h"

namespace {

KivStartupRecord const kRecord{kivLockMemory, kivSlotMemoryMagic, kivSlotMemoryCount, 0xBCD9204Au,
                               "KivMemory"};

char const kCountingLeakText[] =
    "KIVAlloc Routines Memory Leak Detected\n\n%d leaks detected.\n\nTo debug memory issues, "
    "run:\n\tkdebug khost10.exe\nwith configuration:\n\t<Logging><KivDebugger/></Logging>";
char const kObjectLeakText[] =
    "C++ Memory Allocation Leak Detected\n\n%d Leaks Detected.\n\nTo debug memory issues, "
    "run:\n\tkdebug khost10.exe\nwith configuration:\n\t<Logging><KivDebugger/></Logging>";

// Logs the leak text when the allocations exceed the frees (a free of a block
// made before the counters were reset must not give a negative count).
void reportLeaks(char const *format, uint32_t allocations, uint32_t frees) {
  int32_t leaks = (int32_t)(allocations - frees);
  if (leaks > 0) kivLogf(0, format, (int)leaks);
}

}  // namespace

void KivMemory::init() {
  long count = KivStartupRecordInit(kRecord, true);
  kivLogf(2, "Initializating KivMemory, invocation #%ld, for current process", count);
  if (count == 1) {
    kivLogLine(2, "Forcing use of native memory manager");
    if (kivMemOption(KIV_MEM_OPTION_QDALLOC) != 0) kivMemSetChecking(1);
    kivMemInit();
    kivMemSetGuard(16, 1, 0, 0);
    if (kivMemOption(KIV_MEM_OPTION_KIVALLOC) != 0) {
      kivCountingSetEnabled(true);
      for (long n = 1; n <= 4; ++n) kivMemSetStatistic(n, 0);
    }
  }
  if (count > 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kRecord.lock);
}

void KivMemory::destroy() {
  long count = KivStartupRecordDestroy(kRecord, true);
  if (count < 0) return;
  if (count == 0) {
    kivLogLine(2, "Destroying KivMemory");
    kivCountingSetEnabled(false);
    if (kivMemOption(KIV_MEM_OPTION_KIVALLOC) & KIV_MEM_DIAG_COUNT)
      reportLeaks(kCountingLeakText, kivMemStatistic(1), kivMemStatistic(2));
    if (kivMemOption(KIV_MEM_OPTION_CPPALLOC) & KIV_MEM_DIAG_COUNT)
      reportLeaks(kObjectLeakText, kivMemStatistic(3), kivMemStatistic(4));
    QdmmClose(__FILE__, __LINE__);
    kivMemSetChecking(0);
  }
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kRecord.lock);
}

long KivSetMemoryAllocatorFunc(void *, void *, void *) { return 1; }

void *KivNativeLock(void *block) { return block; }

long KivNativeUnlock(void *) { return 0; }
