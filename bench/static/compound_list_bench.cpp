// A compound list filling 8 sub-lists in the background and then sorting
// them, beside one thread that reads the same chunks list after list and
// sorts each list. Each sub-list holds 10,000 entries, read in chunks of
// 5,000; an entry is the document element of a generated 4 KB record read
// with the library's parser. Times are split into collecting and sorting.
#include <Kiv.h>
#include <KivBinary.h>
#include <KivCompoundList.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivSort.h>
#include <KivString.h>
#include <KivXMLParser.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "collections/elements/KivRList.h"
#include "xml/KivDOMInternals.h"

namespace {

// Collects and sorts the same eight lists of generated records in two ways, through a
// KivCompoundList and in a plain loop. BenchList supplies the entries: its readNext generates
// records, parses them and returns their root elements as a chunk, so parsing is the bulk of what
// collecting does. Both benchmarks create the lists before the clock starts, time the two phases
// apart and pass them to report. The library has to be initialised before the benchmarks run and
// destroyed after them.
constexpr int kLists = 8;
constexpr long kEntries = 10000;
constexpr long kChunk = 5000;

typedef std::chrono::steady_clock Clock;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A 4 KB record whose key K is a pseudo-random word.
std::string record(unsigned seed) {
  std::string s = "<Rec><K>";
  // Unsigned arithmetic wraps, so a seed gives the same key every time and both benchmarks sort
  // identical data. The letters come from bit 16 upwards, because the low bits of such a generator
  // repeat after a short cycle.
  unsigned x = seed * 2654435761u + 1u;
  for (int i = 0; i < 12; ++i) {
    x = x * 1103515245u + 12345u;
    s.push_back(static_cast<char>('a' + (x >> 16) % 26));
  }
  s += "</K>";
  int field = 0;
  while (s.size() < 4000) {
    s += "<F" + std::to_string(field) + " a=\"" + std::to_string(x % 1000) + "\">value " +
         std::to_string(field * 7 + seed) + " of the record</F" + std::to_string(field) + ">";
    ++field;
  }
  s += "</Rec>";
  return s;
}

// A list whose readNext parses kChunk records a chunk, kEntries in all,
// then answers a chunk without entries.
class BenchList : public KivRList {
 public:
  explicit BenchList(unsigned base) : base_(base) {}
  KivList readNext(long) override {
    KivList chunk(KivFactory::getObjectStatic(kivClassList, 0L));
    // made_ runs through 0, 5000 and 10000, so n is 5000, 5000 and then 0, which gives the empty
    // chunk that marks the end. made_ never goes back, so a list can be read through only once and
    // each iteration needs new ones.
    long const n = made_ + kChunk <= kEntries ? kChunk : kEntries - made_;
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    for (long i = 0; i < n; ++i) {
      std::string const text = record(base_ + static_cast<unsigned>(made_ + i));
      KivBinary in(KivFactory::getObjectStatic(kivClassBinary, 0L));
      in.write(reinterpret_cast<signed char *>(const_cast<char *>(text.data())), 0,
               static_cast<long>(text.size()));
      in.close();
      KivDOMDocument doc = parser.buildObjects(in);
      chunk.add(doc.getDocumentElement());
    }
    made_ += n;
    return chunk;
  }

 private:
  unsigned base_;
  long made_ = 0;
};

KivList benchList(int k) {
  // The bases lie 1000003 apart, far more than the 10,000 seeds a list uses, so no two of the
  // eight lists share a record seed.
  return kivDOMHandle<KivList>(new BenchList(static_cast<unsigned>(k) * 1000003u));
}

KivSort byKey() {
  KivSort s(KivFactory::getObjectStatic(kivClassSort, 0L));
  s.set(KivString("K"), KivString(""));
  return s;
}

void report(benchmark::State &state, double collect, double sort, long entries) {
  // Under UseManualTime this is the only time the benchmark reports, so creating the lists is left
  // out of it.
  state.SetIterationTime(collect + sort);
  state.counters["collect_s"] = collect;
  state.counters["sort_s"] = sort;
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

void BM_CompoundList(benchmark::State &state) {
  for (auto _ : state) {
    KivCompoundList c(KivFactory::getObjectStatic(kivClassCompoundList, 0L));
    for (int k = 0; k < kLists; ++k) c.addList(benchList(k));
    Clock::time_point const began = Clock::now();
    c.start();
    while (c.isDone() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above looks once per millisecond, so this figure can exceed the real collecting
    // time by about one sleep.
    double const collect = secondsSince(began);
    Clock::time_point const sorting = Clock::now();
    c.sort(byKey());
    double const sort = secondsSince(sorting);
    long const entries = c.size();
    if (entries != kLists * kEntries) state.SkipWithError("entries missing");
    report(state, collect, sort, entries);
  }
}
BENCHMARK(BM_CompoundList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneThread(benchmark::State &state) {
  for (auto _ : state) {
    std::vector<KivList> lists;
    for (int k = 0; k < kLists; ++k) lists.push_back(benchList(k));
    Clock::time_point const began = Clock::now();
    long entries = 0;
    for (KivList &list : lists) {
      for (long pass = 0;; ++pass) {
        // BenchList ignores the argument and goes by made_, so the value passed does not affect
        // the chunk.
        KivList chunk = list.readNext(50 * pass);
        long const n = chunk.size();
        if (n == 0) break;
        for (long j = 0; j < n; ++j) list.add(chunk.elementAt(j));
        entries += n;
      }
    }
    double const collect = secondsSince(began);
    Clock::time_point const sorting = Clock::now();
    KivSort const order = byKey();
    // Sorts each list by itself; no order is made across the eight lists.
    for (KivList &list : lists) list.sort(order);
    double const sort = secondsSince(sorting);
    report(state, collect, sort, entries);
  }
}
BENCHMARK(BM_OneThread)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  Kiv::init(0, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Kiv::destroy();
  return 0;
}
