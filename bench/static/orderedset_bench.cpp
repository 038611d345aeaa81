// The red-black tree against std::set, both ordering through the same
// function pointer: inserting N distinct values in random order into an
// empty container, and finding each of N stored values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "collections/_KivOrderedSetImpl.h"

namespace {

// Orders the pointers by their numeric value and never follows them, so any number can serve as an
// element.
int valueLess(void *a, void *b) {
  return reinterpret_cast<intptr_t>(a) < reinterpret_cast<intptr_t>(b);
}

// Read at run time so that neither container gets the comparator inlined.
int (*volatile gLess)(void *, void *) = valueLess;

// Gives std::set the same indirect call that the tree makes. A default-constructed one would hold
// no valid pointer, so each set is built with an explicit FunctionLess{gLess}.
struct FunctionLess {
  int (*less)(void *, void *);
  bool operator()(void *a, void *b) const { return less(a, b) != 0; }
};

typedef std::set<void *, FunctionLess> StdSet;

std::vector<void *> shuffledValues(int64_t n, unsigned seed) {
  // For n = 1000 these are 16, 32 ... 16000: distinct, and none of them null. The seed alone
  // decides the order, so both containers get the same sequence.
  std::vector<void *> values;
  values.reserve(static_cast<size_t>(n));
  for (int64_t i = 1; i <= n; ++i)
    values.push_back(reinterpret_cast<void *>(static_cast<intptr_t>(i * 16)));
  std::shuffle(values.begin(), values.end(), std::mt19937(seed));
  return values;
}

void TreeInsertUnique(benchmark::State &state) {
  std::vector<void *> const values = shuffledValues(state.range(0), 1);
  for (auto _ : state) {
    // Built and destroyed inside the timed loop, so freeing the nodes counts too, as it does for
    // the std::set.
    _KivOrderedSetImpl tree(gLess);
    for (void *v : values) benchmark::DoNotOptimize(tree.insert_unique(v));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdSetInsert(benchmark::State &state) {
  std::vector<void *> const values = shuffledValues(state.range(0), 1);
  for (auto _ : state) {
    StdSet set(FunctionLess{gLess});
    for (void *v : values) benchmark::DoNotOptimize(set.insert(v).second);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TreeFind(benchmark::State &state) {
  std::vector<void *> const values = shuffledValues(state.range(0), 1);
  // Seed 2 gives the same values in another order: every search succeeds, but the searches don't
  // follow the order in which the nodes were inserted.
  std::vector<void *> const keys = shuffledValues(state.range(0), 2);
  _KivOrderedSetImpl tree(gLess);
  for (void *v : values) tree.insert_unique(v);
  for (auto _ : state) {
    for (void *k : keys) benchmark::DoNotOptimize(tree.find(k).node);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdSetFind(benchmark::State &state) {
  std::vector<void *> const values = shuffledValues(state.range(0), 1);
  std::vector<void *> const keys = shuffledValues(state.range(0), 2);
  // Takes the values in the same order as the tree's insert loop, outside the timed part.
  StdSet set(values.begin(), values.end(), FunctionLess{gLess});
  for (auto _ : state) {
    for (void *k : keys) benchmark::DoNotOptimize(set.find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// A balanced tree has about 10 levels at 1,000 values and 17 at 100,000.
BENCHMARK(TreeInsertUnique)->Arg(1000)->Arg(100000);
BENCHMARK(StdSetInsert)->Arg(1000)->Arg(100000);
BENCHMARK(TreeFind)->Arg(1000)->Arg(100000);
BENCHMARK(StdSetFind)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
