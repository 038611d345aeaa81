// The size-prefixed native heap, the library allocator and its statistics.
#include <KivMemory.h>
#include <KivNative.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "memory/KivAlloc.h"
#include "support/LogCapture.h"
#include "support/Sanitizers.h"

// Allocation failures are part of what is tested: the address sanitizer
// must answer them with null, as the heap does, instead of stopping.
#if defined(KIV_TEST_ASAN)
extern "C" __attribute__((visibility("default"))) const char *__asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

// The pointer a caller gets lies behind the stored size. A prefix of only 8 bytes would move it
// off the 16-byte boundary that malloc gives, so resized and duplicated blocks are checked too.
bool aligned16(void const *p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

TEST(NativeHeap, SizesAndNulls) {
  // A request for 0 bytes yields a real block that must be freed. KivNativeSize() answers 0 for it
  // and for null alike, so size alone cannot tell them apart.
  void *z = KivNativeMalloc(0);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(KivNativeSize(z), 0u);
  EXPECT_EQ(KivNativeSize(nullptr), 0u);
  EXPECT_EQ(KivNativeDup(nullptr), nullptr);
  KivNativeFree(nullptr);
  KivNativeFree(z);
  void *r = KivNativeRealloc(nullptr, 10);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(KivNativeSize(r), 10u);
  KivNativeFree(r);
}

TEST(NativeHeap, ContentsSurviveResizeAndDuplicate) {
  auto *p = static_cast<char *>(KivNativeMalloc(100));
  ASSERT_TRUE(aligned16(p));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i);
  auto *d = static_cast<char *>(KivNativeDup(p));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(aligned16(d));
  EXPECT_EQ(KivNativeSize(d), 100u);
  EXPECT_EQ(std::memcmp(p, d, 100), 0);
  p = static_cast<char *>(KivNativeRealloc(p, 100000));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(aligned16(p));
  EXPECT_EQ(KivNativeSize(p), 100000u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], static_cast<char>(i));
  p = static_cast<char *>(KivNativeRealloc(p, 3));
  EXPECT_EQ(KivNativeSize(p), 3u);
  EXPECT_EQ(p[2], 2);
  KivNativeFree(p);
  KivNativeFree(d);
}

TEST(NativeHeap, CallocZeroesAndRefusesOverflow) {
  auto *c = static_cast<unsigned char *>(KivNativeCalloc(4, 8));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(KivNativeSize(c), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(c[i], 0);
  KivNativeFree(c);
  LogCapture log;
  // SIZE_MAX / 2 * 4 wraps to SIZE_MAX - 3, and adding a 16-byte prefix would wrap that again to
  // 12. Without an overflow check the call could return a tiny block for a huge request.
  EXPECT_EQ(KivNativeCalloc(SIZE_MAX / 2, 4), nullptr);
  EXPECT_TRUE(log.contains("::malloc() failed in KivNativeCalloc()"));
}

TEST(NativeHeap, FailuresLogAndKeepTheOldBlock) {
  LogCapture log;
  // Close enough to the top that adding the size prefix overflows: with 16 bytes the sum would be
  // 11.
  EXPECT_EQ(KivNativeMalloc(SIZE_MAX - 4), nullptr);
  EXPECT_TRUE(log.contains("::malloc() failed in KivNativeMalloc()"));
  auto *p = static_cast<char *>(KivNativeMalloc(8));
  std::strcpy(p, "keepme");
  // The result is compared and not stored in p: after a failed resize the caller still owns the
  // old block and has to free it.
  EXPECT_EQ(KivNativeRealloc(p, SIZE_MAX - 4), nullptr);
  EXPECT_TRUE(log.contains("::realloc() failed in KivNativeRealloc()"));
  EXPECT_EQ(KivNativeSize(p), 8u);
  EXPECT_STREQ(p, "keepme");
  KivNativeFree(p);
}

TEST(Statistics, OutOfRangeAreZero) {
  EXPECT_EQ(KivMemory::getStatistic(0), 0u);
  EXPECT_EQ(KivMemory::getStatistic(7), 0u);
  EXPECT_EQ(KivMemory::getStatistic(-1), 0u);
}

struct Counted {
  KIV_CLASS_ALLOCATOR
  char payload[40];
};

struct alignas(64) Wide {
  KIV_CLASS_ALLOCATOR
  char payload[64];
};

TEST(Statistics, ObjectAllocationsCountBothSides) {
  // Statistics 3 and 4 count object allocations and frees, 5 and 6 their bytes. They are shared by
  // the whole process, so the test works with differences.
  unsigned long a3 = KivMemory::getStatistic(3), a4 = KivMemory::getStatistic(4);
  unsigned long a5 = KivMemory::getStatistic(5), a6 = KivMemory::getStatistic(6);
  Counted *c = new Counted;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(KivMemory::getStatistic(3), a3 + 1);
  // At least, not exactly: the heap may hand out more usable bytes than the 40 asked for, and
  // those are what is counted.
  EXPECT_GE(KivMemory::getStatistic(5) - a5, sizeof(Counted));
  delete c;
  EXPECT_EQ(KivMemory::getStatistic(4), a4 + 1);
  EXPECT_EQ(KivMemory::getStatistic(6) - a6, KivMemory::getStatistic(5) - a5)
      << "bytes freed match bytes allocated";
  Counted *arr = new Counted[3];
  delete[] arr;
  Wide *w = new Wide;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
  delete w;
  Counted *n = new (std::nothrow) Counted;
  delete n;
  alignas(Counted) char place[sizeof(Counted)];
  Counted *p = new (place) Counted;
  EXPECT_EQ(static_cast<void *>(p), static_cast<void *>(place));
  EXPECT_EQ(KivMemory::getStatistic(3) - a3, KivMemory::getStatistic(4) - a4);
  // The four are c, arr, w and n. An array of three counts as one allocation, and placement new
  // adds none.
  EXPECT_EQ(KivMemory::getStatistic(3) - a3, 4u);
  void *raw = kivAlloc(0);
  EXPECT_NE(raw, nullptr);
  kivFree(raw);
  kivFree(nullptr);
  // The fifth free is raw; kivFree(nullptr) is not counted.
  EXPECT_EQ(KivMemory::getStatistic(4) - a4, 5u);
}

struct Huge {
  KIV_CLASS_ALLOCATOR
  char payload[16];
};

TEST(Statistics, FailedObjectAllocationAnswersNull) {
  unsigned long a3 = KivMemory::getStatistic(3);
  // About 2^58 elements of 16 bytes make 2^62 bytes: the product still fits in size_t, so the
  // request reaches the class's operator new[] and fails there, with null instead of an exception.
  volatile size_t count = SIZE_MAX / 64;  // known only at run time
  Huge *h = new Huge[count];
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(KivMemory::getStatistic(3), a3) << "failures are not counted";
}

TEST(Statistics, CountingRoutinesCountOnlyWhenSwitchedOn) {
  kivCountingSetEnabled(false);
  unsigned long c1 = KivMemory::getStatistic(1), c2 = KivMemory::getStatistic(2);
  void *p = kivCountingMalloc(10);
  kivCountingFree(p);
  EXPECT_EQ(KivMemory::getStatistic(1), c1);
  kivCountingSetEnabled(true);
  p = kivCountingMalloc(10);
  void *q = kivCountingCalloc(3, 5);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(q)[14], 0);
  EXPECT_EQ(kivCountingCalloc(SIZE_MAX / 2, 4), nullptr);
  kivCountingFree(p);
  kivCountingFree(q);
  kivCountingFree(nullptr);
  EXPECT_EQ(KivMemory::getStatistic(1), c1 + 2);
  EXPECT_EQ(KivMemory::getStatistic(2), c2 + 2);
  kivCountingSetEnabled(false);
}

// Threads that count and exit. Each keeps a block for the main thread to
// free, and frees one more (and allocates and frees another) from a
// thread-local destructor that runs after its own counts were handed over.
struct Totals {
  // 32 bits wide so that they wrap exactly as the statistics do, and atomic because eight workers
  // add to the same object.
  std::atomic<uint32_t> allocs{0}, frees{0}, allocBytes{0}, freeBytes{0};
  void alloc(void *p) {
    allocs += 1;
    allocBytes += static_cast<uint32_t>(malloc_usable_size(p));
  }
  void free(void *p) {
    frees += 1;
    // The size is read from the live block, so callers record a free before they call kivFree().
    freeBytes += static_cast<uint32_t>(malloc_usable_size(p));
  }
};

Totals gLate;

struct FreedAtExit {
  void *block = nullptr;
  ~FreedAtExit() {
    if (block == nullptr) return;
    gLate.free(block);
    kivFree(block);
    void *q = kivAlloc(24);
    gLate.alloc(q);
    gLate.free(q);
    kivFree(q);
  }
};

constexpr int kThreads = 8;

// Allocates `blocks` blocks, frees most, leaves every third in `kept`.
void churn(int t, int blocks, Totals &totals, std::vector<void *> &kept) {
  for (int i = 0; i < blocks; ++i) {
    // Sizes run from 1 to 700 and differ by thread: t = 1, i = 20 gives 1 + 751 % 700 = 52.
    void *p = kivAlloc(static_cast<size_t>(1 + (i * 37 + t * 11) % 700));
    ASSERT_NE(p, nullptr);
    totals.alloc(p);
    if (i % 3 == 0) {
      kept.push_back(p);
    } else {
      totals.free(p);
      kivFree(p);
    }
  }
}

// The worker: `before` blocks, then (after `gate` opens) `after` blocks, the
// exit-time free and exit.
void worker(int t, int before, int after, std::atomic<int> &ready, std::atomic<bool> &gate,
            Totals &early, Totals &late, std::vector<void *> &kept) {
  // Thread-locals of a thread are destroyed in reverse order of construction, so the object made
  // first is destroyed last.
  static thread_local FreedAtExit atExit;  // made before the thread's first count
  churn(t, before, early, kept);
  ready += 1;
  while (!gate.load()) std::this_thread::yield();
  churn(t, after, late, kept);
  atExit.block = kivAlloc(40);
  late.alloc(atExit.block);
}

struct Snapshot {
  // Indexed by statistic number; entries 0 to 2 are not filled, so since() takes only 3 to 6.
  uint32_t s[7];
  Snapshot() {
    for (long n = 3; n <= 6; ++n) s[n] = static_cast<uint32_t>(KivMemory::getStatistic(n));
  }
  // Subtracting in 32 bits gives the right growth across a wrap: from 4294967290 to 4 is 10.
  uint32_t since(long n) const { return static_cast<uint32_t>(KivMemory::getStatistic(n)) - s[n]; }
};

TEST(Statistics, CountsStayExactAcrossThreadsThatExit) {
  gLate.allocs = gLate.frees = gLate.allocBytes = gLate.freeBytes = 0;
  Snapshot start;
  Totals totals;
  std::atomic<int> ready{0};
  std::atomic<bool> gate{true}, stop{false};
  std::thread reader([&] {  // reads while blocks join and leave
    while (!stop.load())
      for (long n = 3; n <= 6; ++n) (void)KivMemory::getStatistic(n);
  });
  std::vector<std::vector<void *>> kept(kThreads);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back(worker, t, 50, 100, std::ref(ready), std::ref(gate), std::ref(totals),
                           std::ref(totals), std::ref(kept[t]));
    // join() returns after the thread-local destructors have run, so gLate is complete when it is
    // read.
    for (auto &th : threads) th.join();
  }
  stop = true;
  reader.join();
  // Each of the 24 workers allocates 150 blocks, one for exit and one in the destructor: 24 * 152
  // = 3648. It frees 99 + 2 itself and leaves 51, since churn() keeps 17 of 50 and 34 of 100;
  // freeing those below evens out the two counts.
  EXPECT_EQ(start.since(3), totals.allocs + gLate.allocs);
  EXPECT_EQ(start.since(4), totals.frees + gLate.frees);
  EXPECT_EQ(start.since(5), totals.allocBytes + gLate.allocBytes);
  EXPECT_EQ(start.since(6), totals.freeBytes + gLate.freeBytes);
  for (auto &blocks : kept)
    for (void *p : blocks) {
      totals.free(p);
      kivFree(p);
    }
  EXPECT_EQ(start.since(3), start.since(4)) << "every block was freed";
  EXPECT_EQ(start.since(5), start.since(6));
}

// Setting a statistic while live threads hold counts: only what follows
// counts, also once those threads have left, and sums wrap in 32 bits.
TEST(Statistics, SetWhileThreadsHoldCountsCountsFromThere) {
  gLate.allocs = gLate.frees = gLate.allocBytes = gLate.freeBytes = 0;
  Totals early, late;
  std::atomic<int> ready{0};
  std::atomic<bool> gate{false};
  std::vector<std::vector<void *>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(worker, t, 60, 30, std::ref(ready), std::ref(gate), std::ref(early),
                         std::ref(late), std::ref(kept[t]));
  while (ready.load() < kThreads) std::this_thread::yield();
  // All eight workers wait at the gate with counts of their own, so nothing moves while the values
  // are set. Afterwards each adds 30 + 1 + 1 allocations, and statistic 3 ends at 1000 + 256.
  kivMemSetStatistic(3, 1000);
  kivMemSetStatistic(5, UINT32_MAX - 3);
  Snapshot set;
  gate = true;
  for (auto &th : threads) th.join();
  EXPECT_EQ(KivMemory::getStatistic(3), 1000u + late.allocs + gLate.allocs);
  EXPECT_EQ(static_cast<uint32_t>(KivMemory::getStatistic(5)),
            static_cast<uint32_t>(UINT32_MAX - 3 + late.allocBytes + gLate.allocBytes));
  EXPECT_EQ(set.since(4), late.frees + gLate.frees);
  EXPECT_EQ(set.since(6), late.freeBytes + gLate.freeBytes);
  for (auto &blocks : kept)
    for (void *p : blocks) kivFree(p);
}

TEST(Statistics, ExportedWordsStartAtZero) {
  EXPECT_EQ(_gKivEnableMemCheck, 0);
  EXPECT_EQ(gKivMemOptions, 0u);
  EXPECT_EQ(gKivMallocCount + gKivFreeCount + gKivTotalMallocSize + gKivTotalFreeSize, 0u);
}

}  // namespace
