// Costs of the object model against their plain C++ baselines:
//   handle copy and destroy            vs std::shared_ptr copy and destroy
//   plain bridge call (shouldPublish)  vs a direct virtual call
//   thread-safe bridge, creator alone  vs a direct virtual call
//   thread-safe bridge, shared object  vs std::recursive_mutex, call, unlock
// Read each as the ratio of the pair's times in one run.
#include <KivObject.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <thread>

// A thread-safe class made with the bridge layer, as a service would.
#define KivBenchCounter_CLASS \
  (KivBenchCounter, KivObject, KivRBenchCounter, KivRObject, 0x7F101, SAFE)
#define KivBenchCounter_BRIDGES(X, C) X(C, long, increment, (long by), (by))

class KivBenchCounter : public KivObject {
  KIV_HANDLE_CLASS(KivBenchCounter)
};
KIV_BRIDGE_DECLARE(KivBenchCounter)

class KivRBenchCounter : public KivRObject {
  KIV_REAL_CLASS(KivBenchCounter)
 public:
  long count = 0;
};

long KivRBenchCounter::increment(long by) { return count += by; }

KIV_BRIDGE_DEFINE(KivBenchCounter)

namespace {

// The baseline class. Its method is kept out of line so that the compiler
// cannot fold a "virtual" call into the loop.
struct Plain {
  virtual ~Plain() = default;
  virtual long increment(long by);
  long count = 0;
};
__attribute__((noinline)) long Plain::increment(long by) { return count += by; }

template <class T>
T *opaque(T *p) {
  benchmark::DoNotOptimize(p);
  return p;
}

void BM_HandleCopyDestroy(benchmark::State &state) {
  KivObject h(new KivRObject);
  for (auto _ : state) {
    KivObject copy(h);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_HandleCopyDestroy);

void BM_SharedPtrCopyDestroy(benchmark::State &state) {
  auto p = std::make_shared<Plain>();
  for (auto _ : state) {
    std::shared_ptr<Plain> copy(p);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_SharedPtrCopyDestroy);

void BM_PlainBridgeCall(benchmark::State &state) {
  KivObject h(new KivRObject);
  KivObject *handle = opaque(&h);
  for (auto _ : state) benchmark::DoNotOptimize(handle->shouldPublish());
}
BENCHMARK(BM_PlainBridgeCall);

void BM_DirectVirtualShouldPublish(benchmark::State &state) {
  KivObject h(new KivRObject);
  KivRObject *real = opaque(h.getRealKivObj());
  for (auto _ : state) benchmark::DoNotOptimize(real->shouldPublish());
}
BENCHMARK(BM_DirectVirtualShouldPublish);

void BM_SafeBridgeCreatorUnshared(benchmark::State &state) {
  KivBenchCounter h(new KivRBenchCounter);
  KivBenchCounter *handle = opaque(&h);
  for (auto _ : state) benchmark::DoNotOptimize(handle->increment(1));
}
BENCHMARK(BM_SafeBridgeCreatorUnshared);

void BM_DirectVirtualIncrement(benchmark::State &state) {
  Plain *p = opaque(new Plain);
  for (auto _ : state) benchmark::DoNotOptimize(p->increment(1));
  delete p;
}
BENCHMARK(BM_DirectVirtualIncrement);

void BM_SafeBridgeSharedUncontended(benchmark::State &state) {
  KivBenchCounter h(new KivRBenchCounter);
  std::thread([&] { h.increment(1); }).join();  // shares the object
  KivBenchCounter *handle = opaque(&h);
  for (auto _ : state) benchmark::DoNotOptimize(handle->increment(1));
}
BENCHMARK(BM_SafeBridgeSharedUncontended);

void BM_RecursiveMutexCall(benchmark::State &state) {
  Plain *p = opaque(new Plain);
  std::recursive_mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::DoNotOptimize(p->increment(1));
    m.unlock();
  }
  delete p;
}
BENCHMARK(BM_RecursiveMutexCall);

}  // namespace

// The host is multi-threaded: start a thread first, or the C++ library would
// count std::shared_ptr references without atomic operations.
int main(int argc, char **argv) {
  std::thread([] {}).join();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
