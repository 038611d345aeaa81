// Creation through the class registry: KivFactory::getObjectStatic by class
// ID and the release of the new object, for a registered prototype (the
// array class), for the base class that no prototype serves, and for an
// unknown class ID (the look-up alone).
#include <KivArray.h>
#include <KivFactory.h>
#include <benchmark/benchmark.h>

#include "collections/KivRArray.h"
#include "core/KivGlobals.h"

namespace {

void startFactory() {
  static bool const started = [] {
    KivGlobalsInit();
    KivFactory::init();
    // A registry of realistic size: the array among a few hundred classes.
    for (long id = 0x40100; id < 0x40300; ++id)
      KivFactory::registerInternalClass(id, new KivObject(), new KivRObject());
    KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
    return true;
  }();
  (void)started;
}

void CreateAndRelease(benchmark::State &state) {
  startFactory();
  long const classID = state.range(0);
  for (auto _ : state) {
    KivObject made = KivFactory::getObjectStatic(classID, 0, 0L);
    benchmark::DoNotOptimize(made.getRealObj());
  }
}

BENCHMARK(CreateAndRelease)->Arg(kivClassArray)->Arg(kivClassObject)->Arg(0x4077F);

}  // namespace

BENCHMARK_MAIN();
