// The library's allocator, the counting routines and the six statistics.
//
// Counting must cost next to nothing on the allocation path, so each thread
// counts into a block of its own: only that thread changes its words, by a
// plain load and store (no locked read-modify-write). The blocks of live
// threads sit in one list; a statistic is the sum of a remainder and every
// live block. A thread that leaves folds its block into the remainder under
// the list lock, so no count is lost or counted twice.
#include "memory/KivAlloc.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "memory/KivMemoryLinux.h"

namespace {

// Statistics 1 to 6 (index 0 unused).
constexpr int kWords = 7;

// One thread's counts. Every access is relaxed: the words are counters, and
// readers only need each load to be whole (relaxed loads and stores are
// plain moves).
struct ThreadCounts {
  std::atomic<uint32_t> word[kWords];
  ThreadCounts *prev;
  ThreadCounts *next;
};

// The counts lock (kivMemCountsLock) guards the list and makes a read or a
// set see every block at once.
// gRest holds the counts of threads that have left, of threads counting
// without a block (a thread that allocates while it exits, or one whose block
// could not be made), and the offset that setting a statistic leaves.
ThreadCounts *gLive = nullptr;
std::atomic<uint32_t> gRest[kWords];
std::atomic<bool> gCounting{false};

// The thread's block: null before its first count and once it has left.
__thread ThreadCounts *tCounts __attribute__((tls_model("initial-exec"))) = nullptr;
// Set when the thread's block has been folded at its exit.
__thread bool tLeft __attribute__((tls_model("initial-exec"))) = false;

// Runs when the thread's other thread-local objects are destroyed.
void leave() {
  ThreadCounts *c = tCounts;
  tCounts = nullptr;
  tLeft = true;
  if (c == nullptr) return;
  kivMemCountsLock();
  for (int n = 1; n < kWords; ++n)
    gRest[n].fetch_add(c->word[n].load(std::memory_order_relaxed), std::memory_order_relaxed);
  if (c->prev != nullptr)
    c->prev->next = c->next;
  else
    gLive = c->next;
  if (c->next != nullptr) c->next->prev = c->prev;
  kivMemCountsUnlock();
  c->~ThreadCounts();
  std::free(c);
}

struct ExitHook {
  ~ExitHook() { leave(); }
};

// The first count of a thread makes its block. Null for a thread that has
// left or when no block can be made: its counts go to the remainder.
__attribute__((noinline, cold)) ThreadCounts *join() {
  if (tLeft) return nullptr;
  void *raw = std::malloc(sizeof(ThreadCounts));
  if (raw == nullptr) return nullptr;
  ThreadCounts *c = new (raw) ThreadCounts();
  for (int n = 0; n < kWords; ++n) c->word[n].store(0, std::memory_order_relaxed);
  static thread_local ExitHook hook;
  (void)hook;
  kivMemCountsLock();
  c->prev = nullptr;
  c->next = gLive;
  if (gLive != nullptr) gLive->prev = c;
  gLive = c;
  kivMemCountsUnlock();
  tCounts = c;
  return c;
}

// A forked child gets the counts lock free; the blocks of the threads it
// did not inherit stay in the list with their counts, which it inherited.

// The owner's increment.
inline void bump(std::atomic<uint32_t> &w, uint32_t v) {
  w.store(w.load(std::memory_order_relaxed) + v, std::memory_order_relaxed);
}

inline ThreadCounts *mine() {
  ThreadCounts *c = tCounts;
  if (__builtin_expect(c != nullptr, 1)) return c;
  return join();
}

inline void add(int n, uint32_t v) {
  if (ThreadCounts *c = mine())
    bump(c->word[n], v);
  else
    gRest[n].fetch_add(v, std::memory_order_relaxed);
}

// One block (statistic n) of `bytes` bytes (statistic m).
inline void addBlock(int n, int m, void *p) {
  uint32_t bytes = static_cast<uint32_t>(kivMemUsableSize(p));
  if (ThreadCounts *c = mine()) {
    bump(c->word[n], 1);
    bump(c->word[m], bytes);
  } else {
    gRest[n].fetch_add(1, std::memory_order_relaxed);
    gRest[m].fetch_add(bytes, std::memory_order_relaxed);
  }
}

// The live blocks' sum of statistic n; the counts lock held.
uint32_t liveSum(long n) {
  uint32_t s = 0;
  for (ThreadCounts *c = gLive; c != nullptr; c = c->next)
    s += c->word[n].load(std::memory_order_relaxed);
  return s;
}

// No heap hands out more than PTRDIFF_MAX bytes; such sizes fail here, before
// the heap sees them.
inline bool tooLarge(size_t size) { return size > static_cast<size_t>(PTRDIFF_MAX); }

}  // namespace

void *kivAlloc(size_t size) {
  if (tooLarge(size)) return nullptr;
  void *p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  addBlock(3, 5, p);
  return p;
}

void *kivAllocAligned(size_t size, size_t alignment) {
  if (alignment <= alignof(std::max_align_t)) return kivAlloc(size);
  if (tooLarge(size)) return nullptr;
  void *p = kivMemAlignedBlock(size ? size : 1, alignment);
  if (p == nullptr) return nullptr;
  addBlock(3, 5, p);
  return p;
}

void kivFree(void *block) {
  if (!block) return;
  addBlock(4, 6, block);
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
  kivMemCountsLock();
  uint32_t s = gRest[n].load(std::memory_order_relaxed) + liveSum(n);
  kivMemCountsUnlock();
  return s;
}

// The remainder takes what makes the sum `value`; counts made after the
// blocks were read add to it.
void kivMemSetStatistic(long n, uint32_t value) {
  if (n < 1 || n > 6) return;
  kivMemCountsLock();
  gRest[n].store(value - liveSum(n), std::memory_order_relaxed);
  kivMemCountsUnlock();
}

unsigned long KivMemory::getStatistic(long n) { return kivMemStatistic(n); }
