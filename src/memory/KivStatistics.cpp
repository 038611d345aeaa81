// The counters are plain exported words, updated by relaxed atomic
// read-modify-writes so that any thread may report; sums wrap.
#include <KivStatistics.h>

// Bucket i counts sizes from 2^i to 2^(i+1) - 1; bucket 0 also takes size 0.
int32_t KivStatistics::allocPerBlockSize[32];
int32_t KivStatistics::freePerBlockSize[32];
int32_t KivStatistics::allocCount;
int32_t KivStatistics::freeCount;
int32_t KivStatistics::totalAllocSize;
int32_t KivStatistics::totalFreeSize;

namespace {

// The test for n < 2 also keeps 0 away from __builtin_clz, which is undefined for it. Size 100 has
// 25 leading zeros and lands in bucket 6 (64 to 127).
int bucketOf(uint32_t n) { return n < 2 ? 0 : 31 - __builtin_clz(n); }

inline void addWrapping(int32_t *word, uint32_t v) {
  // Unsigned arithmetic on the same bits: wrapping is defined.
  __atomic_fetch_add(reinterpret_cast<uint32_t *>(word), v, __ATOMIC_RELAXED);
}

// The words are signed, so a sum that passes 2^31 - 1 reads as negative.
inline long read(int32_t const *word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }

void notify(int32_t *buckets, int32_t *count, int32_t *sum, long n) {
  // Only the low 32 bits of n count: -1 goes to bucket 31 and lowers the sum by 1.
  uint32_t size = (uint32_t)(unsigned long)n;
  // Three separate updates: a concurrent reader may see the bucket raised before the count and the
  // sum.
  addWrapping(&buckets[bucketOf(size)], 1);
  addWrapping(count, 1);
  addWrapping(sum, size);
}

}  // namespace

void KivStatistics::init() {
  for (int32_t &bucket : allocPerBlockSize) __atomic_store_n(&bucket, 0, __ATOMIC_RELAXED);
}

void KivStatistics::notifyAlloc(long n) {
  notify(allocPerBlockSize, &allocCount, &totalAllocSize, n);
}

void KivStatistics::notifyFree(long n) { notify(freePerBlockSize, &freeCount, &totalFreeSize, n); }

long KivStatistics::getAllocCount() { return read(&allocCount); }
long KivStatistics::getFreeCount() { return read(&freeCount); }
long KivStatistics::getTotalAllocSize() { return read(&totalAllocSize); }
long KivStatistics::getTotalFreeSize() { return read(&totalFreeSize); }
long KivStatistics::getAllocBlockCount() { return 32; }

long KivStatistics::getBlockAllocCount(long i) {
  return i >= 0 && i < 32 ? read(&allocPerBlockSize[i]) : 0;
}

long KivStatistics::getBlockFreeCount(long i) {
  return i >= 0 && i < 32 ? read(&freePerBlockSize[i]) : 0;
}
