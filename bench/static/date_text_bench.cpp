// A date's text round trip: setTime (KivString) then toString of a text
// with an offset, beside glibc's strptime, timegm, gmtime_r and strftime on
// 8-bit buffers doing the same work (read, to seconds, back to fields, write
// in the text's offset).
#include <KivDate.h>
#include <KivFactory.h>
#include <KivString.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "../support/ElementBench.h"
#include "datetime/KivDateInternals.h"

namespace {

char const kText[] = "2032-09-14T12:05:00+02:00";

void BM_KivDateRoundTrip(benchmark::State &state) {
  KivDate date(KivFactory::getObjectStatic(kivClassDate, 0L));
  KivString const text(kText);
  for (auto _ : state) {
    date.setTime(text);
    KivString out = date.toString();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_KivDateRoundTrip);

void BM_GlibcRoundTrip(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    tm fields = {};
    strptime(kText, "%Y-%m-%dT%H:%M:%S%z", &fields);
    long const offset = fields.tm_gmtoff;
    time_t const seconds = timegm(&fields) - offset;
    time_t const local = seconds + offset;
    tm shown = {};
    gmtime_r(&local, &shown);
    size_t n = strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &shown);
    long const minutes = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(out + n, sizeof out - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_GlibcRoundTrip);

}  // namespace

int main(int argc, char **argv) { return kivElementBenchMain(argc, argv, kivDateClassesRegister); }
