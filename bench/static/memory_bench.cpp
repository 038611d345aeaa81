// The exported size-prefixed heap against malloc, and the cost of the checking
// heap on the memory-handle calls against the plain heap.
//
// Compare in one run: BM_NativeMallocFree/N with BM_MallocFree/N, and
// BM_Handles/mode:1 or mode:2 with BM_Handles/mode:0 at the same size.
#include <KivNative.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "memory/_KivMM.h"
#include "memory/_KivMemoryTest.h"

namespace {

void BM_MallocFree(benchmark::State &state) {
  size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void *p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    static_cast<char *>(p)[0] = 1;
    benchmark::ClobberMemory();
    std::free(p);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_NativeMallocFree(benchmark::State &state) {
  size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void *p = KivNativeMalloc(size);
    benchmark::DoNotOptimize(p);
    static_cast<char *>(p)[0] = 1;
    benchmark::ClobberMemory();
    KivNativeFree(p);
  }
}
BENCHMARK(BM_NativeMallocFree)->Arg(16)->Arg(256)->Arg(4096);

// mode 0: checking heap off; 1: on as the memory manager leaves it (sums on,
// guard off); 2: on with the guard area as well.
void BM_Handles(benchmark::State &state) {
  long mode = state.range(0);
  size_t size = static_cast<size_t>(state.range(1));
  if (mode != 0) {
    kivMemSetChecking(1);
    kivMemInit();
    kivMemSetGuard(16, mode == 2 ? 0 : 1, 0, 0);
  }
  for (auto _ : state) {
    KivMemHandle h = 0;
    _KivMMAlloc(size, &h, 0, __FILE__, __LINE__);
    void *p = nullptr;
    _KivMMLock(h, &p, __FILE__, __LINE__);
    static_cast<char *>(p)[0] = 1;
    benchmark::ClobberMemory();
    _KivMMUnlock(h, __FILE__, __LINE__);
    _KivMMFree(h, __FILE__, __LINE__);
  }
  if (mode != 0) {
    QdmmClose(__FILE__, __LINE__);
    kivMemSetChecking(0);
  }
}
BENCHMARK(BM_Handles)->ArgsProduct({{0, 1, 2}, {64, 4096}})->ArgNames({"mode", "size"});

}  // namespace

BENCHMARK_MAIN();
