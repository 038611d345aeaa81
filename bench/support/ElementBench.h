// The main of benchmarks over the element model: the library as start-up
// leaves it (process tables, factory, tag dictionary with its built-in
// tables, node classes and a default document), plus the classes that
// `registerMore` registers, then the registered benchmarks, then the
// library's stop.
#ifndef KIV_BENCH_ELEMENT_BENCH_H
#define KIV_BENCH_ELEMENT_BENCH_H

#include <KivFactory.h>
#include <KivTagManager.h>
#include <benchmark/benchmark.h>

#include "core/KivGlobals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

inline int kivElementBenchMain(int argc, char **argv, void (*registerMore)() = nullptr) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  if (registerMore != nullptr) registerMore();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
  return 0;
}

#endif
