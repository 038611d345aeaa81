// Heap bytes in use from glibc's allocator statistics.
#include <malloc.h>

#include "HeapUsage.h"

long long kivBenchHeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }
