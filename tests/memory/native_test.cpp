// The size-prefixed native heap, the library allocator and its statistics.
#include <gtest/gtest.h>

#include <KivMemory.h>
#include <KivNative.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "memory/KivAlloc.h"
#include "support/LogCapture.h"

// Allocation failures are part of what is tested: the address sanitizer
// must answer them with null, as the heap does, instead of stopping.
#if defined(__SANITIZE_ADDRESS__)
#define KIV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TEST_ASAN 1
#endif
#endif
#if defined(KIV_TEST_ASAN)
extern "C" __attribute__((visibility("default"))) const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

bool aligned16(void const *p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

TEST(NativeHeap, SizesAndNulls) {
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
  EXPECT_EQ(KivNativeCalloc(SIZE_MAX / 2, 4), nullptr);
  EXPECT_TRUE(log.contains("::malloc() failed in KivNativeCalloc()"));
}

TEST(NativeHeap, FailuresLogAndKeepTheOldBlock) {
  LogCapture log;
  EXPECT_EQ(KivNativeMalloc(SIZE_MAX - 4), nullptr);
  EXPECT_TRUE(log.contains("::malloc() failed in KivNativeMalloc()"));
  auto *p = static_cast<char *>(KivNativeMalloc(8));
  std::strcpy(p, "keepme");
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
  unsigned long a3 = KivMemory::getStatistic(3), a4 = KivMemory::getStatistic(4);
  unsigned long a5 = KivMemory::getStatistic(5), a6 = KivMemory::getStatistic(6);
  Counted *c = new Counted;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(KivMemory::getStatistic(3), a3 + 1);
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
  EXPECT_EQ(KivMemory::getStatistic(3) - a3, 4u);
  void *raw = kivAlloc(0);
  EXPECT_NE(raw, nullptr);
  kivFree(raw);
  kivFree(nullptr);
  EXPECT_EQ(KivMemory::getStatistic(4) - a4, 5u);
}

struct Huge {
  KIV_CLASS_ALLOCATOR
  char payload[16];
};

TEST(Statistics, FailedObjectAllocationAnswersNull) {
  unsigned long a3 = KivMemory::getStatistic(3);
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

TEST(Statistics, ExportedWordsStartAtZero) {
  EXPECT_EQ(_gKivEnableMemCheck, 0);
  EXPECT_EQ(gKivMemOptions, 0u);
  EXPECT_EQ(gKivMallocCount + gKivFreeCount + gKivTotalMallocSize + gKivTotalFreeSize, 0u);
}

}  // namespace
