// Filters and events. Filter: passes of And (Equal (Name, "Abc"), Gt int
// (N, 9)) on <T><Name>Abc</Name><N>10</N></T>, beside the same predicate
// written by hand over a pugixml tree. Copy: the asynchronous copy (not
// queued) of an event whose object and parameters hold 5 children each.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivProcess.h>
#include <KivString.h>
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "events/KivREvent.h"
#include "support/ElementBench.h"

namespace {

void BM_KivFilterPasses(benchmark::State &state) {
  KivDOMDocument doc = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
  KivDOMElement target = doc.createElement(KivString("T"));
  target.set(KivString("Name"), KivString("Abc"));
  // N is stored as text, while the filter below compares it with the integer 9. The target passes
  // only if the comparison is numeric: 10 is above 9, but as text "10" sorts before "9".
  target.set(KivString("N"), KivString("10"));
  KivFilter filter(KivFactory::getObjectStatic(kivClassFilter, 0, 0L));
  // Both comparisons are appended before the operator that joins them, so the expression is built
  // in postfix order.
  filter.appendExpression(KivString("Name"), 0x40041L, KivString("Abc"));
  filter.appendExpression(KivString("N"), 0x4003dL, 9L);
  filter.appendOperator(0x4003cL);
  // Checked once before timing, because a rejecting filter might stop at the first comparison and
  // report the cost of less work. After the skip, the timed loop makes no passes.
  if (filter.passes(target) == 0) state.SkipWithError("the filter rejects its target");
  for (auto _ : state) benchmark::DoNotOptimize(filter.passes(target));
}
BENCHMARK(BM_KivFilterPasses);

void BM_PugiPredicate(benchmark::State &state) {
  pugi::xml_document doc;
  pugi::xml_node t = doc.append_child("T");
  t.append_child("Name").text().set("Abc");
  t.append_child("N").text().set("10");
  for (auto _ : state) {
    // Child lookups, the temporary std::string and the parsing of "10" are repeated on each pass
    // and so are timed. The name matches, so the && goes on to evaluate the number too.
    bool const ok =
        std::string(t.child("Name").text().get()) == "Abc" && t.child("N").text().as_int() > 9;
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_PugiPredicate);

void BM_KivEventAsyncCopy(benchmark::State &state) {
  KivDOMDocument doc = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
  KivDOMElement object = doc.createElement(KivString("O"));
  KivDOMElement parameters(KivFactory::getObjectStatic(kivClassParameters, 0, 0L));
  for (long i = 0; i < 5; ++i) {
    object.set(KivString("o").concat(KivString::valueOf(i)), i);
    parameters.set(KivString("p").concat(KivString::valueOf(i)), KivString("value"));
  }
  // Built once outside the loop, so its own construction stays out of the measured time.
  KivEvent event(0x40073L, object, parameters);
  for (auto _ : state) benchmark::DoNotOptimize(kivEventAsyncCopy(event));
}
BENCHMARK(BM_KivEventAsyncCopy);

}  // namespace

int main(int argc, char **argv) {
  return kivElementBenchMain(argc, argv, &kivEventClassesRegister);
}
