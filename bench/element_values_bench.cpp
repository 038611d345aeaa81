// Typed values on an element holding 8 children: one set then one get by tag
// of an integer, a double and a string, beside pugixml's attribute
// (name).set_value and as_int / as_double / as_string on a node with 8
// attributes. The time is per set-and-get pair.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

#include "support/ElementBench.h"
#include "xml/KivDOMInternals.h"

namespace {

constexpr int kChildren = 8;

char const *const kNames[kChildren] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};

// An element whose 8 children hold an integer, a double and a string by
// turns; the measured child is the fifth.
struct KivHolder {
  KivHolder() {
    doc = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
    root = doc.createElement(KivString("root"));
    for (int i = 0; i < kChildren; ++i) {
      tags[i] = KivProcess::nameToTag(KivString(kNames[i]));
      root.set(tags[i], static_cast<long>(i));
    }
  }
  KivDOMDocument doc;
  KivDOMElement root;
  long tags[kChildren];
};

struct PugiHolder {
  PugiHolder() {
    node = doc.append_child("root");
    for (int i = 0; i < kChildren; ++i) node.append_attribute(kNames[i]).set_value(i);
  }
  pugi::xml_document doc;
  pugi::xml_node node;
};

void BM_KivInteger(benchmark::State &state) {
  KivHolder h;
  long const tag = h.tags[4];
  long v = 0;
  for (auto _ : state) {
    h.root.set(tag, ++v);
    benchmark::DoNotOptimize(h.root.get(tag).getInteger());
  }
}

void BM_PugiInteger(benchmark::State &state) {
  PugiHolder h;
  int v = 0;
  for (auto _ : state) {
    h.node.attribute("c4").set_value(++v);
    benchmark::DoNotOptimize(h.node.attribute("c4").as_int());
  }
}

void BM_KivDouble(benchmark::State &state) {
  KivHolder h;
  long const tag = h.tags[4];
  double v = 0.5;
  for (auto _ : state) {
    h.root.set(tag, v += 1.0);
    benchmark::DoNotOptimize(h.root.get(tag).getDouble());
  }
}

void BM_PugiDouble(benchmark::State &state) {
  PugiHolder h;
  double v = 0.5;
  for (auto _ : state) {
    h.node.attribute("c4").set_value(v += 1.0);
    benchmark::DoNotOptimize(h.node.attribute("c4").as_double());
  }
}

void BM_KivString(benchmark::State &state) {
  KivHolder h;
  long const tag = h.tags[4];
  KivString const value("a value of some length");
  for (auto _ : state) {
    h.root.set(tag, value);
    KivString s = h.root.get(tag).getString();
    benchmark::DoNotOptimize(s.getRealObj());
  }
}

void BM_PugiString(benchmark::State &state) {
  PugiHolder h;
  char const *const value = "a value of some length";
  for (auto _ : state) {
    h.node.attribute("c4").set_value(value);
    benchmark::DoNotOptimize(h.node.attribute("c4").as_string());
  }
}

BENCHMARK(BM_KivInteger);
BENCHMARK(BM_PugiInteger);
BENCHMARK(BM_KivDouble);
BENCHMARK(BM_PugiDouble);
BENCHMARK(BM_KivString);
BENCHMARK(BM_PugiString);

}  // namespace

int main(int argc, char **argv) { return kivElementBenchMain(argc, argv); }
