// The debug-view registry: a machine-wide table in POSIX shared memory in
// which each process that runs the checking heap enters its process ID and
// the addresses (in its own address space) of the variables that hold its
// live-block table's address and capacity, so that a memory-viewing tool can
// find them.
//
// Segment "/DBGVIEW_FILE_MAPPING", mode 0600, 10 entries of 24 bytes,
// little-endian: {uint32 process ID (0: free), uint32 0, uint64 address of the
// table-address variable, uint64 address of the capacity variable}. Guarded by
// the named mutex "/DBGVIEW_MUTEX" when a viewing tool made it, else by
// "/MEMMP_MUTEX". Entries of processes that no longer run count as free.
// Failures are silent: the checking heap works unregistered.
#ifndef KIV_MEMORY_KIVDEBUGVIEW_H
#define KIV_MEMORY_KIVDEBUGVIEW_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

namespace kiv {
constexpr int kDebugViewEntries = 10;
constexpr size_t kDebugViewEntrySize = 24;
constexpr size_t kDebugViewSegmentSize = kDebugViewEntries * kDebugViewEntrySize;
constexpr size_t kDebugViewOffPid = 0;
constexpr size_t kDebugViewOffTable = 8;
constexpr size_t kDebugViewOffCapacity = 16;
static_assert(kDebugViewSegmentSize == 240, "registry layout");
}  // namespace kiv

// Enters the calling process; answers 0 when it has an entry afterwards,
// else KIV_MM_ERROR.
KIV_INTERNAL long kivDebugViewRegister(void const *tableVariable, void const *capacityVariable);
// Removes the calling process's entry and lets go of the segment and mutex.
KIV_INTERNAL void kivDebugViewUnregister();

// Renames the segment and the two mutexes (each a POSIX name beginning with
// '/'); null restores the default. For tests, so that they never share the
// machine-wide table. Call it while the process is not registered.
KIV_INTERNAL void kivDebugViewSetNames(char const *segment, char const *viewerMutex,
                                       char const *ownMutex);

#endif
