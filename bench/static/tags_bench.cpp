// The process dictionary seeded with the built-in tables: name to number
// through KivProcess::nameToTag (prebuilt KivString keys) against a
// std::unordered_map<std::string, int32_t>, and number to name through
// KivProcess::tagToName against a std::vector<std::string> index. Each
// iteration looks up every named entry of the tables once.
//
// tagToName hands out a name the caller owns (a counted string handle), so
// its baseline copies the std::string out of the index (VectorIndexCopy);
// VectorIndexRef, which only takes a reference, is the floor of any index.
//
// The library's locks skip their atomic read-modify-writes while the process
// has a single thread, as the C library's own mutexes do. The benchmarks with
// "Threaded" in their name run after a second thread has existed, so they
// show the cost a multi-threaded host pays; they are registered last because
// the process never becomes single-threaded again.
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivSlots.h"
#include "xml/KivTagBuiltin.h"
#include "xml/KivTagTables.h"

namespace {

struct Named {
  int32_t tag;
  char const *name;
};

std::vector<Named> const &named() {
  static std::vector<Named> const all = [] {
    std::vector<Named> v;
    for (KivBuiltinTagTable const &t : gKivBuiltinTagTables)
      for (int32_t i = 0; i < t.count; ++i)
        if (t.names[i] != nullptr && t.first + i != 0) v.push_back({t.first + i, t.names[i]});
    return v;
  }();
  return all;
}

// The library started as far as the dictionary needs.
void startDictionary() {
  static bool const started = [] {
    KivGlobalsInit();
    KivFactory::init();
    kivTagClassesRegister();
    return kivTagTablesLoad() == 8;
  }();
  if (!started) abort();
}

void NameToTag(benchmark::State &state) {
  startDictionary();
  std::vector<KivString> keys;
  for (Named const &n : named()) keys.emplace_back(n.name);
  for (auto _ : state)
    for (KivString const &k : keys) benchmark::DoNotOptimize(KivProcess::nameToTag(k));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void UnorderedMapFind(benchmark::State &state) {
  std::unordered_map<std::string, int32_t> map;
  std::vector<std::string> keys;
  for (Named const &n : named()) {
    map.emplace(n.name, n.tag);
    keys.emplace_back(n.name);
  }
  for (auto _ : state)
    for (std::string const &k : keys) benchmark::DoNotOptimize(map.find(k)->second);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void TagToName(benchmark::State &state) {
  startDictionary();
  std::vector<long> tags;
  for (Named const &n : named()) tags.push_back(n.tag);
  for (auto _ : state)
    for (long t : tags) {
      KivString name = KivProcess::tagToName(t);
      benchmark::DoNotOptimize(name.getRealObj());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tags.size()));
}

struct Index {
  std::vector<std::string> names;
  std::vector<long> tags;
  Index() {
    for (Named const &n : named()) {
      if (static_cast<size_t>(n.tag) >= names.size()) names.resize(static_cast<size_t>(n.tag) + 1);
      names[static_cast<size_t>(n.tag)] = n.name;
      tags.push_back(n.tag);
    }
  }
};

// The baseline of tagToName: the caller gets its own copy of the name.
void VectorIndexCopy(benchmark::State &state) {
  Index const index;
  for (auto _ : state)
    for (long t : index.tags) {
      std::string name = index.names[static_cast<size_t>(t)];
      benchmark::DoNotOptimize(name.data());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(index.tags.size()));
}

// A reference into the index, no copy: not what tagToName hands out.
void VectorIndexRef(benchmark::State &state) {
  Index const index;
  for (auto _ : state)
    for (long t : index.tags) {
      std::string const &name = index.names[static_cast<size_t>(t)];
      benchmark::DoNotOptimize(name.data());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(index.tags.size()));
}

// The dictionary's lock alone (kivLockTags, taken and released once per
// look-up, as every entry point does): the part of each figure above that no
// lock-free baseline pays.
void LockOnly(benchmark::State &state) {
  startDictionary();
  int64_t const n = static_cast<int64_t>(named().size());
  for (auto _ : state)
    for (int64_t i = 0; i < n; ++i) {
      KivGlobalLock(KIV_SCOPE_PROCESS, kivLockTags);
      KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockTags);
    }
  state.SetItemsProcessed(state.iterations() * n);
}

// From here on the process has had a second thread.
void leaveSingleThreaded() {
  static bool const done = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)done;
}

void NameToTagThreaded(benchmark::State &state) {
  leaveSingleThreaded();
  NameToTag(state);
}

void TagToNameThreaded(benchmark::State &state) {
  leaveSingleThreaded();
  TagToName(state);
}

void LockOnlyThreaded(benchmark::State &state) {
  leaveSingleThreaded();
  LockOnly(state);
}

BENCHMARK(NameToTag);
BENCHMARK(UnorderedMapFind);
BENCHMARK(TagToName);
BENCHMARK(VectorIndexCopy);
BENCHMARK(VectorIndexRef);
BENCHMARK(LockOnly);
BENCHMARK(NameToTagThreaded);
BENCHMARK(TagToNameThreaded);
BENCHMARK(LockOnlyThreaded);

}  // namespace

BENCHMARK_MAIN();
