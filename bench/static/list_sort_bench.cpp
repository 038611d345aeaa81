// Sorting, filtering and writing lists.
//
//   sort: 100,000 entries, each an element with V (integer, 0 ... 9,999, so
//   ties are many) and N (string, 8 random letters); sorted by V, and by V
//   then N, each iteration from the same shuffled order (restored with the
//   timer paused). Beside it, std::stable_sort over a std::vector of
//   {int32_t, std::u16string, pointer} holding the same values in the same
//   order, with the same comparison. The list's time includes reading the
//   values from the entries.
//   filter (one Gt of V) and writing the list into a memory stream, at
//   10,000 and at 100,000 entries: the time per entry is the counter
//   "per_entry".
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivList.h>
#include <KivSort.h>
#include <KivString.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../support/ElementBench.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"

namespace {

constexpr long kSortEntries = 100000;
enum : long { kTagGt = 0x4003d };

struct Values {
  int32_t v;
  std::u16string n;
};

// count entries' values in a fixed shuffled order.
std::vector<Values> randomValues(long count) {
  std::mt19937 random(20260101u);
  std::uniform_int_distribution<int32_t> number(0, 9999);
  std::uniform_int_distribution<int> letter(0, 25);
  std::vector<Values> out;
  for (long i = 0; i < count; ++i) {
    Values x{number(random), std::u16string()};
    for (int k = 0; k < 8; ++k) x.n.push_back(static_cast<char16_t>(u'a' + letter(random)));
    out.push_back(x);
  }
  return out;
}

std::vector<KivDOMElement> newEntries(std::vector<Values> const &values) {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  std::vector<KivDOMElement> out;
  for (Values const &x : values) {
    KivDOMElement e = doc.createElement(KivString("E"));
    e.set(KivString("V"), static_cast<long>(x.v));
    std::vector<unsigned short> units(x.n.begin(), x.n.end());
    e.set(KivString("N"), KivString(units.data(), 0, static_cast<long>(units.size())));
    out.push_back(e);
  }
  return out;
}

void fill(KivList &list, std::vector<KivDOMElement> const &entries) {
  list.clear();
  for (KivDOMElement const &e : entries) list.add(e);
}

KivSort sortOrder(bool twoKeys) {
  KivSort s(KivFactory::getObjectStatic(kivClassSort, 0L));
  s.set(KivString("V"), 0L);
  if (twoKeys) s.set(KivString("N"), KivString("x"));
  return s;
}

void BM_ListSort(benchmark::State &state) {
  bool const twoKeys = state.range(0) == 2;
  std::vector<KivDOMElement> const entries = newEntries(randomValues(kSortEntries));
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  KivSort const order = sortOrder(twoKeys);
  for (auto _ : state) {
    state.PauseTiming();
    fill(list, entries);
    state.ResumeTiming();
    list.sort(order);
  }
  state.SetItemsProcessed(state.iterations() * kSortEntries);
}

struct Row {
  int32_t v;
  std::u16string n;
  void const *element;
};

void BM_VectorSort(benchmark::State &state) {
  bool const twoKeys = state.range(0) == 2;
  std::vector<Values> const values = randomValues(kSortEntries);
  std::vector<Row> shuffled;
  for (Values const &x : values) shuffled.push_back(Row{x.v, x.n, &x});
  std::vector<Row> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows = shuffled;
    state.ResumeTiming();
    if (twoKeys)
      std::stable_sort(rows.begin(), rows.end(), [](Row const &a, Row const &b) {
        if (a.v != b.v) return a.v < b.v;
        return a.n < b.n;
      });
    else
      std::stable_sort(rows.begin(), rows.end(),
                       [](Row const &a, Row const &b) { return a.v < b.v; });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kSortEntries);
}

void perEntry(benchmark::State &state, long count) {
  state.counters["per_entry"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ListFilter(benchmark::State &state) {
  long const count = state.range(0);
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  fill(list, newEntries(randomValues(count)));
  KivFilter filter(KivFactory::getObjectStatic(kivClassFilter, 0L));
  filter.appendExpression(KivString("V"), kTagGt, KivString("5000"));
  for (auto _ : state) list.filter(filter);
  benchmark::DoNotOptimize(list.size());
  perEntry(state, count);
}

void BM_ListWrite(benchmark::State &state) {
  long const count = state.range(0);
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  fill(list, newEntries(randomValues(count)));
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
  for (auto _ : state) {
    out.close();  // the next write empties it
    writer.serializeAsXML(list, out);
  }
  perEntry(state, count);
}

BENCHMARK(BM_ListSort)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSort)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void registerClasses() {
  kivListClassesRegister();
  kivEventClassesRegister();
  kivStreamClassesRegister();
}

}  // namespace

// The library as start-up leaves it, with the list, filter and stream
// classes registered.
int main(int argc, char **argv) { return kivElementBenchMain(argc, argv, &registerClasses); }
