// Base64 throughput on 1 MiB of binary data. Both figures count the binary
// bytes (the encoder's input, the decoder's output) per second.
#include <KivB64.h>
#include <KivObject.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times the encoder and the decoder on the same pseudo-random block, whose fixed seed gives
// identical bytes in each run. A call hands back its output buffer through the pointer argument
// and the caller releases it with KivObject::free, so the cost of the buffer is part of the time.
constexpr long kSize = 1L << 20;

std::vector<signed char> randomData() {
  std::mt19937 rng(42);
  std::vector<signed char> data(kSize);
  for (signed char &b : data) b = static_cast<signed char>(rng() & 0xFF);
  return data;
}

void BM_KivToB64(benchmark::State &state) {
  std::vector<signed char> data = randomData();
  for (auto _ : state) {
    signed char *out = nullptr;
    long n = KivToB64(data.data(), kSize, out);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
    KivObject::free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_KivToB64);

void BM_KivFromB64(benchmark::State &state) {
  std::vector<signed char> data = randomData();
  signed char *text = nullptr;
  long length = KivToB64(data.data(), kSize, text);
  for (auto _ : state) {
    signed char *out = nullptr;
    long n = KivFromB64(text, length, out);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
    KivObject::free(out);
  }
  KivObject::free(text);
  // Counts kSize rather than length, as the text is about a third longer: 3 bytes become 4
  // characters.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_KivFromB64);

}  // namespace

BENCHMARK_MAIN();
