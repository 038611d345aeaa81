// Heap bytes in use, for benches that report memory per object.
#ifndef KIV_BENCH_HEAP_USAGE_H
#define KIV_BENCH_HEAP_USAGE_H

// Bytes of the C heap in use by the process.
long long kivBenchHeapInUse();

#endif
