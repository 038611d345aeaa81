// Building a tree of 100,000 elements under a document's root: the library's
// node tree beside pugixml and POCO's DOM, each building the same tree (an
// element "item" with an attribute id holding i and a text child "text").
// Each reports the build time (the benchmark's time), the release time of
// the whole tree and the heap bytes per element (C heap in use after a build,
// less before, over the element count).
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

#include <chrono>
#include <pugixml.hpp>
#include <string>

#include "core/KivGlobals.h"
#include "support/ElementBench.h"
#include "support/HeapUsage.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

namespace {

constexpr int kElements = 100000;

// One contender: build () makes the tree and answers a function that drops
// it. The heap bytes come from one build before the timed runs (reading the
// allocator's statistics consolidates its free lists, which would slow the
// runs after it); the release time is kept as a counter.
template <class Build>
void runContender(benchmark::State &state, Build const &build) {
  long long const before = kivBenchHeapInUse();
  auto drop = build();
  long long const heap = kivBenchHeapInUse() - before;
  drop();
  double release = 0;
  for (auto _ : state) {
    auto dropIt = build();
    state.PauseTiming();
    auto const t0 = std::chrono::steady_clock::now();
    dropIt();
    release +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  state.counters["release_ms"] = release / static_cast<double>(state.iterations());
  state.counters["heap_B_per_elem"] = static_cast<double>(heap) / kElements;
}

void BM_KivNodeTree(benchmark::State &state) {
  KivString const itemName("item"), idName("id"), text("text"), rootName("root");
  runContender(state, [&] {
    KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
    KivDOMElement root = doc.createElement(rootName);
    doc.appendChild(root);
    for (int i = 0; i < kElements; ++i) {
      KivDOMElement item = doc.createElement(itemName);
      item.setAttribute(idName, KivString::valueOf(static_cast<long>(i)));
      item.appendChild(doc.createTextNode(text));
      root.appendChild(item);
    }
    return [doc]() mutable { doc = KivDOMDocument(); };
  });
}

void BM_PugixmlTree(benchmark::State &state) {
  runContender(state, [] {
    auto *doc = new pugi::xml_document();
    pugi::xml_node root = doc->append_child("root");
    for (int i = 0; i < kElements; ++i) {
      pugi::xml_node item = root.append_child("item");
      item.append_attribute("id") = i;
      item.append_child(pugi::node_pcdata).set_value("text");
    }
    return [doc] { delete doc; };
  });
}

void BM_PocoTree(benchmark::State &state) {
  std::string const itemName("item"), idName("id"), text("text");
  runContender(state, [&] {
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
    return [doc]() mutable { doc = nullptr; };
  });
}

BENCHMARK(BM_KivNodeTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlTree)->Unit(benchmark::kMillisecond);
// POCO appends by walking to the last child: one run takes seconds.
BENCHMARK(BM_PocoTree)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char **argv) { return kivElementBenchMain(argc, argv); }
