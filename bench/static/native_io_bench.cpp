// Buffered native files against plain read(2)/write(2): a 64 MiB file in the
// page cache, read and written through a 4,096-byte buffer in requests of
// 4,096 and 32,000 bytes; the plain loops use a 4,096-byte buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "native/_KivIO.h"

namespace {

constexpr size_t kFileSize = 64u << 20;

// The folder is made on the first call and its name kept for the whole process. mkdtemp replaces
// the six X characters in place, so pattern then holds the real name.
std::string const &folder() {
  static std::string const dir = [] {
    char const *base = std::getenv("KIV_BENCH_DIR");
    std::string pattern =
        std::string(base ? base : "/tmp") + "/kiv-io-bench-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir;
}

std::string const &sourceFile() {
  // Written once, on the first call; the benchmarks call this ahead of their timed loops, so
  // creating the file isn't measured. Writing it also brings its pages into the page cache.
  static std::string const name = [] {
    std::string path = folder() + "/source";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = (char)(i * 31 + 7);
    // Only whole blocks are written, so kFileSize must stay a multiple of the 1 MiB block: here 64
    // blocks.
    for (size_t done = 0; done < kFileSize; done += block.size())
      if (write(fd, block.data(), block.size()) != (ssize_t)block.size()) std::abort();
    close(fd);
    return path;
  }();
  return name;
}

std::string targetFile() { return folder() + "/target"; }

void BM_KivRead(benchmark::State &state) {
  // A request has to fit an unsigned short, so sizes above 65,535 can't be measured here.
  unsigned short const request = (unsigned short)state.range(0);
  std::vector<char> into(request);
  std::string const &name = sourceFile();
  for (auto _ : state) {
    // Opening and closing are part of the timed work, here and in the plain loops alike.
    _KivIOBuffer file{};
    if (_KivIOOpen(name.c_str(), 0x01, 4096, &file) != 0) state.SkipWithError("open");
    size_t total = 0;
    for (;;) {
      unsigned short got = 0;
      long code = _KivIORead(&file, request, into.data(), &got);
      // Added before the code is tested, so bytes that arrive together with a non-zero code still
      // count. In requests of 32,000 bytes the file is 2,097 full ones and a rest of 4,864.
      total += got;
      if (code != 0 || got == 0) break;
    }
    _KivIOClose(&file);
    // The total shows that the whole file was read; otherwise the byte rate set below would be
    // wrong.
    if (total != kFileSize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(into.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_KivRead)->Arg(4096)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State &state) {
  std::vector<char> into(4096);
  std::string const &name = sourceFile();
  for (auto _ : state) {
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    size_t total = 0;
    for (;;) {
      ssize_t got = read(fd, into.data(), into.size());
      if (got <= 0) break;
      total += (size_t)got;
    }
    close(fd);
    if (total != kFileSize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(into.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_KivWrite(benchmark::State &state) {
  unsigned short const request = (unsigned short)state.range(0);
  std::vector<char> from(request, 'w');
  std::string const name = targetFile();
  for (auto _ : state) {
    _KivIOBuffer file{};
    if (_KivIOOpen(name.c_str(), 0x0E, 4096, &file) != 0) state.SkipWithError("open");
    for (size_t done = 0; done < kFileSize;) {
      // The last request is cut to what is left, 4,864 bytes at a request size of 32,000. At 4,096
      // the file divides evenly into 16,384 requests.
      unsigned short count = (unsigned short)std::min<size_t>(request, kFileSize - done);
      unsigned short put = 0;
      if (_KivIOWrite(&file, count, from.data(), &put) != 0) state.SkipWithError("write");
      done += put;
    }
    // Unlike in the read benchmark, the result of the close counts here.
    if (_KivIOClose(&file) != 0) state.SkipWithError("close");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_KivWrite)->Arg(4096)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State &state) {
  std::vector<char> from(4096, 'w');
  std::string const name = targetFile();
  for (auto _ : state) {
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // No cut is needed for the last write, because 4,096 divides kFileSize exactly.
    for (size_t done = 0; done < kFileSize; done += from.size())
      if (write(fd, from.data(), from.size()) != (ssize_t)from.size()) state.SkipWithError("write");
    close(fd);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

struct Cleanup {
  // Calls folder () again, which would make the folder first if no benchmark had used it. The
  // static name inside it is still alive, since locals of main are destroyed before statics.
  ~Cleanup() { std::filesystem::remove_all(folder()); }
};

}  // namespace

int main(int argc, char **argv) {
  // Declared first so that the folder is also removed on the early return for unknown arguments.
  // This object is why main is written out here.
  Cleanup cleanup;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
