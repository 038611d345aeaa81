// Building a tree of 100,000 elements under a document's root: the library's
// node tree beside pugixml and POCO's DOM, each building the same tree (an
// element "item" with an attribute id holding i and a text child "text").
// Each reports the build time (the benchmark's time), the release time of
// the whole tree and the heap bytes per element (C heap in use after the
// build, less before, over the element count).
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivTagManager.h>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Text.h>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <string>

#include "core/KivGlobals.h"
#include "core/KivProcessTags.h"
#include "support/HeapUsage.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivTagObjects.h"

namespace {

constexpr int kElements = 100000;

// The release time and heap bytes of one run, kept as counters.
class Costs {
 public:
  explicit Costs(benchmark::State &state) : state_(state) {}
  // The heap statistics walk the allocator's bins: read outside the timing.
  long long heapNow() {
    state_.PauseTiming();
    long long const bytes = kivBenchHeapInUse();
    state_.ResumeTiming();
    return bytes;
  }
  void built(long long heapBefore) { heap_ += heapNow() - heapBefore; }
  template <class F>
  void release(F const &drop) {
    state_.PauseTiming();
    auto const t0 = std::chrono::steady_clock::now();
    drop();
    release_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state_.ResumeTiming();
  }
  ~Costs() {
    double const runs = static_cast<double>(state_.iterations());
    state_.counters["release_ms"] = release_ / runs;
    state_.counters["heap_B_per_elem"] = static_cast<double>(heap_) / runs / kElements;
  }

 private:
  benchmark::State &state_;
  double release_ = 0;
  long long heap_ = 0;
};

void BM_KivNodeTree(benchmark::State &state) {
  Costs costs(state);
  KivString const itemName("item"), idName("id"), text("text"), rootName("root");
  for (auto _ : state) {
    long long const heap = costs.heapNow();
    KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
    KivDOMElement root = doc.createElement(rootName);
    doc.appendChild(root);
    for (int i = 0; i < kElements; ++i) {
      KivDOMElement item = doc.createElement(itemName);
      item.setAttribute(idName, KivString::valueOf(static_cast<long>(i)));
      item.appendChild(doc.createTextNode(text));
      root.appendChild(item);
    }
    costs.built(heap);
    costs.release([&] {
      root = KivDOMElement();
      doc = KivDOMDocument();
    });
  }
}

void BM_PugixmlTree(benchmark::State &state) {
  Costs costs(state);
  for (auto _ : state) {
    long long const heap = costs.heapNow();
    auto *doc = new pugi::xml_document();
    pugi::xml_node root = doc->append_child("root");
    for (int i = 0; i < kElements; ++i) {
      pugi::xml_node item = root.append_child("item");
      item.append_attribute("id") = i;
      item.append_child(pugi::node_pcdata).set_value("text");
    }
    costs.built(heap);
    costs.release([&] { delete doc; });
  }
}

void BM_PocoTree(benchmark::State &state) {
  Costs costs(state);
  std::string const itemName("item"), idName("id"), text("text");
  for (auto _ : state) {
    long long const heap = costs.heapNow();
    Poco::AutoPtr<Poco::XML::Document> doc = new Poco::XML::Document;
    Poco::AutoPtr<Poco::XML::Element> root = doc->createElement("root");
    doc->appendChild(root);
    for (int i = 0; i < kElements; ++i) {
      Poco::AutoPtr<Poco::XML::Element> item = doc->createElement(itemName);
      item->setAttribute(idName, std::to_string(i));
      Poco::AutoPtr<Poco::XML::Text> t = doc->createTextNode(text);
      item->appendChild(t);
      root->appendChild(item);
    }
    costs.built(heap);
    costs.release([&] {
      root = nullptr;
      doc = nullptr;
    });
  }
}

BENCHMARK(BM_KivNodeTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlTree)->Unit(benchmark::kMillisecond);
// POCO appends by walking to the last child: one run takes seconds.
BENCHMARK(BM_PocoTree)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The library as start-up leaves it: process tables, factory, tag dictionary
// with its built-in tables, node classes and a default document.
int main(int argc, char **argv) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivLoadBuiltinTagTables();
  kivDOMClassesRegister();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kivProcessSetTagManager(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
  return 0;
}
