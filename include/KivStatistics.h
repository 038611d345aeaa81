// KivStatistics: a histogram of sizes that services and hosts report to it,
// counted by power-of-two bucket. Bucket i counts sizes n with
// floor(log2 n) == i; bucket 0 also takes 0 and 1. The library itself never
// reports to it.
#ifndef KIV_STATISTICS_H
#define KIV_STATISTICS_H

#include <KivAPI.h>
#include <stdint.h>

class KIV_API KivStatistics {
 public:
  KivStatistics() = delete;

  // Clears the allocation buckets; the free buckets, counts and sums stay.
  static void init();
  // Counts one size (its low 32 bits, unsigned) on the allocation or free side.
  static void notifyAlloc(long n);
  static void notifyFree(long n);

  static long getAllocCount();
  static long getFreeCount();
  static long getTotalAllocSize();
  static long getTotalFreeSize();
  // The number of buckets, 32.
  static long getAllocBlockCount();
  // Bucket i of each side; 0 for i outside 0 to 31.
  static long getBlockAllocCount(long i);
  static long getBlockFreeCount(long i);

  static int32_t allocPerBlockSize[32];
  static int32_t freePerBlockSize[32];
  static int32_t allocCount;
  static int32_t freeCount;
  static int32_t totalAllocSize;  // wraps
  static int32_t totalFreeSize;   // wraps
};

#endif
