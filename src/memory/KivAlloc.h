// The library's allocator (internal view).
//
// kivAlloc / kivFree / kivAllocAligned and KIV_CLASS_ALLOCATOR are declared
// in the public <KivMemory.h> (classes in public headers use the macro).
// Statistics 3 to 6 are counted by kivAlloc/kivFree on every call, in bytes
// as malloc_usable_size gives them on both sides. Counting is per thread and
// costs no locked instruction; reading or setting a statistic takes a lock
// and visits every live thread's counts.
//
// The counting routines serve the process tables and the dispatcher: they
// count allocations (statistic 1) and frees (statistic 2) while the counting
// switch is on.
#ifndef KIV_MEMORY_KIVALLOC_H
#define KIV_MEMORY_KIVALLOC_H

#include <KivAPI.h>
#include <KivMemory.h>

#include <cstddef>
#include <cstdint>

// Null on failure (not counted).
KIV_INTERNAL void *kivCountingMalloc(size_t size);
// count x size zeroed bytes; null when the product overflows or on failure.
KIV_INTERNAL void *kivCountingCalloc(size_t count, size_t size);
// Null does nothing (and is not counted).
KIV_INTERNAL void kivCountingFree(void *block);

// The counting switch (off at load). The memory manager sets it.
KIV_INTERNAL void kivCountingSetEnabled(bool on);
KIV_INTERNAL bool kivCountingEnabled();

// Statistics 1 to 6 (0 for other n), and setting one (the memory manager
// clears 1 to 4 at a first start; other n are ignored).
KIV_INTERNAL uint32_t kivMemStatistic(long n);
KIV_INTERNAL void kivMemSetStatistic(long n, uint32_t value);

#endif
