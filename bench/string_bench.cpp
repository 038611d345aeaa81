// Costs of strings against std::u16string, at 16 and 1,024 units:
//   construction from 8-bit text       vs a u16string widening the same bytes
//   compareTo of two equal strings     vs compare
//   indexOf (KivString), found at the end vs find
//   hashCode                           vs the same hash as a free function
// Read each as the ratio of the pair's times in one run (Kiv / Std).
#include <KivString.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// The seed is fixed, so each call with the same n returns the same text and both benchmarks of a
// pair work on identical input.
std::string letters(size_t n) {
  std::string s(n, 'a');
  uint32_t x = 12345;
  for (auto &c : s) {
    // The product wraps modulo 2^32, and the letter comes from the upper half because the low bits
    // of such a generator repeat quickly. From 12345 the first step gives 3554416254, whose upper
    // half, 54236, is a multiple of 26, so the first letter is 'a'.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

std::u16string widen(std::string const &s) { return std::u16string(s.begin(), s.end()); }

// The string class's hash over plain units.
int32_t hashUnits(char16_t const *u, size_t n) {
  uint32_t h = 0;
  int32_t len = static_cast<int32_t>(n);
  if (len < 1) return 0;
  if (len < 16) {
    for (int32_t i = 0; i < len; ++i) h = h * 37u + u[i];
  } else {
    // From 16 units up only a sample counts: 16 units step by 2 and 1,024 by 128, so both
    // benchmark sizes read just eight units. With i equal to len - left, the index stays below len
    // while left is above 0.
    int32_t skip = len / 8;
    int32_t i = 0;
    for (int32_t left = len; left > 0; left -= skip, i += skip) h = h * 39u + u[i];
  }
  return static_cast<int32_t>(h);
}

void BM_KivConstruct(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    KivString s(text.c_str());
    benchmark::DoNotOptimize(s.getRealObj());
  }
}

void BM_StdConstruct(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    char const *p = text.c_str();
    // The length is measured inside the loop because KivString, too, gets only a pointer and has
    // to find the end of the text.
    std::u16string s(p, p + std::char_traits<char>::length(p));
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_KivCompareTo(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  KivString a(text.c_str()), b(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(a.compareTo(b));
}

void BM_StdCompare(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  std::u16string a = widen(text), b = widen(text);
  for (auto _ : state) {
    // Passing the pointer out makes the compiler assume the units may change, so it can't move the
    // comparison out of the loop.
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(a.compare(b));
  }
}

void BM_KivIndexOf(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  // The needle is the last four letters, so text must hold at least four; with 16 letters it
  // matches at index 12 at the latest.
  KivString hay(text.c_str()), needle(text.c_str() + text.size() - 4);
  for (auto _ : state) benchmark::DoNotOptimize(hay.indexOf(needle));
}

void BM_StdFind(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  std::u16string hay = widen(text), needle = widen(text.substr(text.size() - 4));
  for (auto _ : state) {
    benchmark::DoNotOptimize(hay.data());
    benchmark::DoNotOptimize(hay.find(needle));
  }
}

void BM_KivHashCode(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  KivString s(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(s.hashCode());
}

void BM_StdHash(benchmark::State &state) {
  std::string text = letters(static_cast<size_t>(state.range(0)));
  std::u16string s = widen(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.data());
    benchmark::DoNotOptimize(hashUnits(s.data(), s.size()));
  }
}

}  // namespace

BENCHMARK(BM_KivConstruct)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdConstruct)->Arg(16)->Arg(1024);
BENCHMARK(BM_KivCompareTo)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdCompare)->Arg(16)->Arg(1024);
BENCHMARK(BM_KivIndexOf)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdFind)->Arg(16)->Arg(1024);
BENCHMARK(BM_KivHashCode)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdHash)->Arg(16)->Arg(1024);

BENCHMARK_MAIN();
