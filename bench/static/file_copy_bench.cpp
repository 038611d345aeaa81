// Copying a 64 MiB file in /tmp (in the page cache) with 65,536-byte
// requests: through KivFile read and write, against plain read (2) and
// write (2) and against std::ifstream / std::ofstream with the same buffer;
// and KivFile into KivFile (4,095-byte chunks). Each round writes a new
// destination; the old one is deleted outside the timing. Bytes per second
// are the source's bytes.
#include <KivFactory.h>
#include <KivFile.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/ElementBench.h"
#include "io/KivIOInternals.h"
#include "io/KivRFile.h"
#include "xml/KivDOMInternals.h"

namespace {

constexpr long kSize = 64L << 20;
constexpr long kRequest = 65536;
std::string const kSource = "/tmp/kiv-file-copy-bench-" + std::to_string(::getpid()) + ".src";
std::string const kTarget = "/tmp/kiv-file-copy-bench-" + std::to_string(::getpid()) + ".dst";

void makeSource() {
  std::vector<char> block(kRequest);
  for (long i = 0; i < kRequest; ++i) block[i] = static_cast<char>(i * 31 + 7);
  std::ofstream out(kSource, std::ios::binary | std::ios::trunc);
  for (long done = 0; done < kSize; done += kRequest) out.write(block.data(), kRequest);
  out.close();
  std::ifstream in(kSource, std::ios::binary);  // into the page cache
  while (in.read(block.data(), kRequest)) {
  }
}

KivFile fileAt(std::string const &name) {
  KivFile f(KivFactory::getObjectStatic(kivClassFile, 0L));
  f.setPath(KivString(name.c_str()));
  return f;
}

void finish(benchmark::State &state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_KivFileCopy(benchmark::State &state) {
  std::vector<signed char> buffer(kRequest);
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(kTarget.c_str());
    state.ResumeTiming();
    KivFile in = fileAt(kSource), out = fileAt(kTarget);
    long n;
    while ((n = in.read(buffer.data(), 0, kRequest)) > 0) out.write(buffer.data(), 0, n);
    in.close();
    out.close();
  }
  finish(state);
}

void BM_PosixCopy(benchmark::State &state) {
  std::vector<char> buffer(kRequest);
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(kTarget.c_str());
    state.ResumeTiming();
    int in = ::open(kSource.c_str(), O_RDONLY);
    int out = ::open(kTarget.c_str(), O_RDWR | O_CREAT, 0666);
    ssize_t n;
    while ((n = ::read(in, buffer.data(), kRequest)) > 0)
      if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) break;
    ::close(in);
    ::close(out);
  }
  finish(state);
}

void BM_StreamCopy(benchmark::State &state) {
  std::vector<char> buffer(kRequest);
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(kTarget.c_str());
    state.ResumeTiming();
    std::ifstream in(kSource, std::ios::binary);
    std::ofstream out(kTarget, std::ios::binary);
    while (in.read(buffer.data(), kRequest) || in.gcount() > 0)
      out.write(buffer.data(), in.gcount());
  }
  finish(state);
}

void BM_KivFileInto(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(kTarget.c_str());
    state.ResumeTiming();
    KivFile in = fileAt(kSource), out = fileAt(kTarget);
    out.into(in);
    in.close();
    out.close();
  }
  finish(state);
}

BENCHMARK(BM_KivFileCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosixCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivFileInto)->Unit(benchmark::kMillisecond);

}  // namespace

// The library as start-up leaves it for these classes.
int main(int argc, char **argv) {
  int const status = kivElementBenchMain(argc, argv, [] {
    kivStreamClassesRegister();
    kivFileClassesRegister();
    makeSource();
  });
  std::remove(kSource.c_str());
  std::remove(kTarget.c_str());
  return status;
}
