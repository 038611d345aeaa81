// A list of 10,000 elements, every tenth hidden: appending each element, and
// reading the visible ones by position (elementAt (i) for i below size ()),
// beside a std::vector of {flags, element handle} that appends with
// push_back and walks by index, skipping hidden entries.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivString.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "../support/ElementBench.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"

namespace {

constexpr long kEntries = 10000;

// kEntries new elements of the factory's default document.
std::vector<KivDOMElement> newElements() {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  std::vector<KivDOMElement> all;
  for (long i = 0; i < kEntries; ++i) all.push_back(doc.createElement(KivString("E")));
  return all;
}

KivList filledList(std::vector<KivDOMElement> const &all) {
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  for (KivDOMElement const &e : all) list.add(e);
  for (long i = 0; i < kEntries; i += 10) list.hideElementAt(i);
  return list;
}

struct Slot {
  uint32_t flags;
  KivDOMElement element;
};

void BM_ListAdd(benchmark::State &state) {
  std::vector<KivDOMElement> const all = newElements();
  for (auto _ : state) {
    KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
    for (KivDOMElement const &e : all) list.add(e);
    benchmark::DoNotOptimize(list.size());
  }
}

void BM_VectorAdd(benchmark::State &state) {
  std::vector<KivDOMElement> const all = newElements();
  for (auto _ : state) {
    std::vector<Slot> v;
    long i = 0;
    for (KivDOMElement const &e : all) v.push_back(Slot{(i++ % 10 == 0) ? 1u : 0u, e});
    benchmark::DoNotOptimize(v.data());
  }
}

void BM_ListElementAt(benchmark::State &state) {
  KivList list = filledList(newElements());
  for (auto _ : state) {
    long const n = list.size();
    for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(list.elementAt(i).getRealObj());
  }
}

void BM_VectorElementAt(benchmark::State &state) {
  std::vector<Slot> v;
  long k = 0;
  for (KivDOMElement const &e : newElements()) v.push_back(Slot{(k++ % 10 == 0) ? 1u : 0u, e});
  for (auto _ : state) {
    for (Slot const &s : v) {
      if (s.flags & 1) continue;
      KivDOMElement copy = s.element;  // a handle per visible entry, as elementAt gives
      benchmark::DoNotOptimize(copy.getRealObj());
    }
  }
}

BENCHMARK(BM_ListAdd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorAdd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListElementAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorElementAt)->Unit(benchmark::kMicrosecond);

}  // namespace

// The library as start-up leaves it, with the list classes registered.
int main(int argc, char **argv) { return kivElementBenchMain(argc, argv, &kivListClassesRegister); }
