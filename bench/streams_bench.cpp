// Memory streams against plain baselines, one run:
//   KivBinary: 64 MiB written in 4 KiB pieces through the handle, close,
//     read back in 4 KiB pieces   vs a std::vector<char> grown by the same
//     pieces with memcpy and read back with memcpy (bytes/s of 64 MiB);
//   into with Base64 from a 16 MiB blob into another   vs KivToB64 over the
//     same 16 MiB   vs Poco's Base64Encoder (line length 0) into a
//     std::ostringstream (bytes/s of source bytes); the into figure also
//     into a destination that keeps its buffer.
// Read each as the ratio of the figures in one run.
#include <KivB64.h>
#include <KivBinary.h>
#include <KivFactory.h>
#include <KivObject.h>
#include <Poco/Base64Encoder.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "io/KivIOInternals.h"
#include "support/ElementBench.h"
#include "xml/KivDOMInternals.h"

namespace {

constexpr long kPiece = 4096;
constexpr long kBlobBytes = 64L << 20;
constexpr long kB64Bytes = 16L << 20;

std::vector<signed char> pattern(long n) {
  std::vector<signed char> v(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<signed char>(i * 31 + 7);
  return v;
}

KivBinary newBlob() { return KivBinary(KivFactory::getObjectStatic(kivClassBinary, 0L)); }

void BM_KivBinaryWriteRead(benchmark::State &state) {
  std::vector<signed char> piece = pattern(kPiece);
  std::vector<signed char> out(kPiece);
  for (auto _ : state) {
    KivBinary b = newBlob();
    for (long done = 0; done < kBlobBytes; done += kPiece) b.write(piece.data(), 0, kPiece);
    b.close();
    long total = 0;
    for (long n; (n = b.read(out.data(), 0, kPiece)) > 0;) total += n;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kBlobBytes);
}

void BM_VectorWriteRead(benchmark::State &state) {
  std::vector<signed char> piece = pattern(kPiece);
  std::vector<signed char> out(kPiece);
  for (auto _ : state) {
    std::vector<char> v;
    for (long done = 0; done < kBlobBytes; done += kPiece) {
      size_t at = v.size();
      v.resize(at + kPiece);
      std::memcpy(v.data() + at, piece.data(), kPiece);
    }
    long total = 0;
    for (size_t at = 0; at < v.size(); at += kPiece) {
      std::memcpy(out.data(), v.data() + at, kPiece);
      total += kPiece;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kBlobBytes);
}

void BM_KivIntoBase64(benchmark::State &state) {
  std::vector<signed char> bytes = pattern(kB64Bytes);
  KivBinary source = newBlob();
  source.write(bytes.data(), 0, kB64Bytes);
  source.close();
  for (auto _ : state) {
    KivBinary dest = newBlob();
    long n = dest.into(source, -1L, 1);
    source.close();
    if (n != kB64Bytes) state.SkipWithError("into copied a wrong count");
    benchmark::DoNotOptimize(dest.length());
  }
  state.SetBytesProcessed(state.iterations() * kB64Bytes);
}

// The same into a destination that keeps its buffer between runs (close
// rewinds, the next write empties it without shrinking): the copy without
// the destination's growth.
void BM_KivIntoBase64Reused(benchmark::State &state) {
  std::vector<signed char> bytes = pattern(kB64Bytes);
  KivBinary source = newBlob();
  source.write(bytes.data(), 0, kB64Bytes);
  source.close();
  KivBinary dest = newBlob();
  dest.into(source, -1L, 1);
  source.close();
  dest.close();
  for (auto _ : state) {
    long n = dest.into(source, -1L, 1);
    source.close();
    dest.close();
    if (n != kB64Bytes) state.SkipWithError("into copied a wrong count");
  }
  state.SetBytesProcessed(state.iterations() * kB64Bytes);
}

void BM_KivToB64(benchmark::State &state) {
  std::vector<signed char> bytes = pattern(kB64Bytes);
  for (auto _ : state) {
    signed char *out = nullptr;
    long n = KivToB64(bytes.data(), kB64Bytes, out);
    benchmark::DoNotOptimize(n);
    KivObject::free(out);
  }
  state.SetBytesProcessed(state.iterations() * kB64Bytes);
}

void BM_PocoBase64Encoder(benchmark::State &state) {
  std::vector<signed char> bytes = pattern(kB64Bytes);
  for (auto _ : state) {
    std::ostringstream text;
    Poco::Base64Encoder encoder(text);
    encoder.rdbuf()->setLineLength(0);
    encoder.write(reinterpret_cast<char const *>(bytes.data()), kB64Bytes);
    encoder.close();
    benchmark::DoNotOptimize(text.str().size());
  }
  state.SetBytesProcessed(state.iterations() * kB64Bytes);
}

BENCHMARK(BM_KivBinaryWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivIntoBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivIntoBase64Reused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivToB64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocoBase64Encoder)->Unit(benchmark::kMillisecond);

}  // namespace

// With the stream classes beside the element model's.
int main(int argc, char **argv) {
  return kivElementBenchMain(argc, argv, kivStreamClassesRegister);
}
