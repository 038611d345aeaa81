// The library's allocator, the counting routines and the six statistics.
#include "memory/KivAlloc.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Statistics 1 to 6 (index 0 unused). Relaxed: they are counters only.
std::atomic<uint32_t> gStatistics[7];
std::atomic<bool> gCounting{false};

inline void add(int n, uint32_t v) { gStatistics[n].fetch_add(v, std::memory_order_relaxed); }

// No heap hands out more than PTRDIFF_MAX bytes; such sizes fail here, before
// the heap sees them.
inline bool tooLarge(size_t size) { return size > static_cast<size_t>(PTRDIFF_MAX); }

}  // namespace

void *kivAlloc(size_t size) {
  if (tooLarge(size)) return nullptr;
  void *p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  add(3, 1);
  add(5, static_cast<uint32_t>(malloc_usable_size(p)));
  return p;
}

void *kivAllocAligned(size_t size, size_t alignment) {
  if (alignment <= alignof(std::max_align_t)) return kivAlloc(size);
  if (tooLarge(size)) return nullptr;
  void *p = nullptr;
  if (posix_memalign(&p, alignment, size ? size : 1) != 0) return nullptr;
  add(3, 1);
  add(5, static_cast<uint32_t>(malloc_usable_size(p)));
  return p;
}

void kivFree(void *block) {
  if (!block) return;
  add(4, 1);
  add(6, static_cast<uint32_t>(malloc_usable_size(block)));
  std::free(block);
}

void *kivCountingMalloc(size_t size) {
  if (tooLarge(size)) return nullptr;
  void *p = std::malloc(size ? size : 1);
  if (p && gCounting.load(std::memory_order_relaxed)) add(1, 1);
  return p;
}

void *kivCountingCalloc(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total) || tooLarge(total)) return nullptr;
  void *p = std::calloc(1, total ? total : 1);
  if (p && gCounting.load(std::memory_order_relaxed)) add(1, 1);
  return p;
}

void kivCountingFree(void *block) {
  if (!block) return;
  if (gCounting.load(std::memory_order_relaxed)) add(2, 1);
  std::free(block);
}

void kivCountingSetEnabled(bool on) { gCounting.store(on, std::memory_order_relaxed); }

bool kivCountingEnabled() { return gCounting.load(std::memory_order_relaxed); }

uint32_t kivMemStatistic(long n) {
  if (n < 1 || n > 6) return 0;
  return gStatistics[n].load(std::memory_order_relaxed);
}

void kivMemSetStatistic(long n, uint32_t value) {
  if (n < 1 || n > 6) return;
  gStatistics[n].store(value, std::memory_order_relaxed);
}

unsigned long KivMemory::getStatistic(long n) { return kivMemStatistic(n); }
