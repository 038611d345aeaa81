// Date formats and fields beside glibc and std::chrono: writing a date with
// the default pattern in a +02:00 zone (gmtime_r + strftime + the offset),
// reading such a text (strptime + timegm - tm_gmtoff), and the calendar
// step of a field set (sys_days of a year_month_day + hh_mm_ss and back).
// This target alone is C++20, for the chrono calendar.
#include <KivDate.h>
#include <KivDateFields.h>
#include <KivDateFormat.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivTimeZone.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "../support/ElementBench.h"
#include "datetime/KivDateInternals.h"

namespace {

// Pairs date operations of the library with the same kind of work in glibc (formatting and
// parsing) and in std::chrono (fields to seconds and back). The formats, zones and field sets are
// made once, before the timed loops, so their creation is not counted. kUtc and kText name the
// same instant, 10:05 UTC being 12:05 at +02:00. In the field conversions the input moves on after
// each round, so no round repeats the one before it.
char const kUtc[] = "2032-09-14T10:05:00Z";
char const kText[] = "2032-09-14T12:05:00+02:00";
time_t const kSeconds = 1978768700;  // 2032-09-14T10:05:00Z

template <class H>
H made(long classID) {
  return H(KivFactory::getObjectStatic(classID, 0L));
}

void BM_KivFormat(benchmark::State &state) {
  KivDateFormat format = made<KivDateFormat>(kivClassDateFormat);
  KivTimeZone zone = made<KivTimeZone>(kivClassTimeZone);
  // In milliseconds: 7,200,000 is two hours, the same as the 7200 seconds added in BM_GlibcFormat.
  zone.setOffset(7200000);
  format.setTimeZone(zone);
  KivDate date = made<KivDate>(kivClassDate);
  date.setTime(KivString(kUtc));
  for (auto _ : state) {
    KivString out = format.format(date);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_KivFormat);

void BM_GlibcFormat(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    // gmtime_r applies no zone, so the offset is added beforehand and the UTC fields come out as
    // local ones.
    time_t const local = kSeconds + 7200;
    tm shown = {};
    gmtime_r(&local, &shown);
    size_t const n = strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &shown);
    // strftime has written 19 characters; the 7 bytes copied here are the six of the offset and
    // the closing zero.
    std::memcpy(out + n, "+02:00", 7);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_GlibcFormat);

void BM_KivParse(benchmark::State &state) {
  KivDateFormat format = made<KivDateFormat>(kivClassDateFormat);
  KivString const text(kText);
  for (auto _ : state) {
    KivDate d = format.parse(text);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_KivParse);

void BM_GlibcParse(benchmark::State &state) {
  for (auto _ : state) {
    tm fields = {};
    strptime(kText, "%Y-%m-%dT%H:%M:%S%z", &fields);
    // Saved before timegm, which normalises the structure and can overwrite tm_gmtoff. timegm
    // takes 12:05 as UTC, so subtracting 7200 seconds gives 10:05.
    long const offset = fields.tm_gmtoff;
    time_t const seconds = timegm(&fields) - offset;
    benchmark::DoNotOptimize(seconds);
  }
}
BENCHMARK(BM_GlibcParse);

void BM_KivFieldsToSeconds(benchmark::State &state) {
  KivDateFields fields = made<KivDateFields>(kivClassDateFields);
  long hour = 0;
  for (auto _ : state) {
    // Months count from 0 here, so 8 is the September of the chrono version.
    fields.set(2032, 8, 14, hour, 5, 0);
    long const s = fields.getTime().getSeconds();
    benchmark::DoNotOptimize(s);
    hour = (hour + 1) % 24;
  }
}
BENCHMARK(BM_KivFieldsToSeconds);

void BM_ChronoFieldsToSeconds(benchmark::State &state) {
  using namespace std::chrono;
  long hour = 0;
  for (auto _ : state) {
    sys_seconds const t = sys_days{year{2032} / September / day{14}} + hours{hour} + minutes{5};
    long long const s = t.time_since_epoch().count();
    benchmark::DoNotOptimize(s);
    hour = (hour + 1) % 24;
  }
}
BENCHMARK(BM_ChronoFieldsToSeconds);

void BM_KivSecondsToFields(benchmark::State &state) {
  KivDateFields fields = made<KivDateFields>(kivClassDateFields);
  KivDate date = made<KivDate>(kivClassDate);
  long seconds = static_cast<long>(kSeconds);
  for (auto _ : state) {
    date.setSeconds(seconds);
    fields.setTime(date);
    long const h = fields.get(11) + fields.get(5);
    benchmark::DoNotOptimize(h);
    // One hour and one second further each round, so the hour changes every time and the day about
    // every 24 rounds.
    seconds += 3601;
  }
}
BENCHMARK(BM_KivSecondsToFields);

void BM_ChronoSecondsToFields(benchmark::State &state) {
  using namespace std::chrono;
  long long seconds = kSeconds;
  for (auto _ : state) {
    sys_seconds const t{std::chrono::seconds{seconds}};
    // floor rounds down to midnight, even for times before 1970, so t - days is never negative and
    // stays below 24 hours.
    sys_days const days = floor<std::chrono::days>(t);
    year_month_day const ymd{days};
    hh_mm_ss<std::chrono::seconds> const hms{t - days};
    long const h = hms.hours().count() + static_cast<unsigned>(ymd.day());
    benchmark::DoNotOptimize(h);
    seconds += 3601;
  }
}
BENCHMARK(BM_ChronoSecondsToFields);

}  // namespace

int main(int argc, char **argv) { return kivElementBenchMain(argc, argv, kivDateClassesRegister); }
