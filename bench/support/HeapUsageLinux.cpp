// Heap bytes in use from glibc's allocator statistics.
#include "HeapUsage.h"

#include <malloc.h>

long long kivBenchHeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }
