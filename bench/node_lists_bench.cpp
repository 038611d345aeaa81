// Node lists and walks: item (i) over a live view and over a result list
// beside the same loop over a std::vector of real nodes (per item at 100
// and at 10,000 entries), and a counting walk over the tree that
// xml_tree_bench builds (100,000 elements "item", each with an attribute id
// and a text child) beside pugixml's traverse with a counting walker.
#include <KivDOMAttribute.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNodeList.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivVisitor.h>
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <vector>

#include "support/ElementBench.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMNode.h"

namespace {

constexpr int kTreeElements = 100000;

// A root holding n elements "x".
KivDOMElement flatTree(KivDOMDocument &doc, long n) {
  KivDOMElement root = doc.createElement(KivString("root"));
  KivString const name("x");
  for (long i = 0; i < n; ++i) root.appendChild(doc.createElement(name));
  return root;
}

// Shared by the view and result benchmarks, so both are timed by the same loop. The caller passes
// an n equal to the list's length, as the index runs from 0 to n - 1 with no check here.
template <class List>
void itemLoop(benchmark::State &state, List const &list, long n) {
  for (auto _ : state)
    for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(list.item(i).getRealObj());
  // Counts items, not passes, which makes the two sizes comparable: 50 iterations at n = 100
  // report 5,000 items.
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ViewItem(benchmark::State &state) {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  KivDOMElement root = flatTree(doc, state.range(0));
  // The view is obtained once as an argument and lives until itemLoop returns, so only item access
  // is timed.
  itemLoop(state, root.getChildNodes(), state.range(0));
}

void BM_ResultItem(benchmark::State &state) {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  KivDOMElement root = flatTree(doc, state.range(0));
  // The search by tag name runs once, before the loop starts, and is not part of the time.
  itemLoop(state, root.getElementsByTagName(KivString("x")), state.range(0));
}

void BM_VectorItem(benchmark::State &state) {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  KivDOMElement root = flatTree(doc, state.range(0));
  // Holds bare pointers; the nodes stay alive through root, which remains in scope until the loop
  // is done.
  std::vector<KivRDOMNode *> nodes;
  for (KivDOMNode c = root.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    nodes.push_back(kivDOMReal<KivRDOMNode>(c));
  long const n = state.range(0);
  for (auto _ : state)
    for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(nodes[i]);
  state.SetItemsProcessed(state.iterations() * n);
}

// Elements are counted at their begin only, so none counts twice. The comma expressions raise the
// count but still return 1, not the count.
class CountingVisitor : public KivVisitor {
 public:
  long count = 0;
  int visitDocumentBegin(KivDOMDocument &) override { return 1; }
  int visitDocumentEnd(KivDOMDocument &) override { return 1; }
  int visitElementBegin(KivDOMElement &) override { return ++count, 1; }
  int visitElementEnd(KivDOMElement &) override { return 1; }
  int visitText(KivDOMText &) override { return ++count, 1; }
  int visitAttribute(KivDOMAttribute &) override { return ++count, 1; }
};

void BM_KivTraverse(benchmark::State &state) {
  KivString const itemName("item"), idName("id"), text("text");
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  KivDOMElement root = doc.createElement(KivString("root"));
  doc.appendChild(root);
  for (int i = 0; i < kTreeElements; ++i) {
    KivDOMElement item = doc.createElement(itemName);
    item.setAttribute(idName, KivString::valueOf(static_cast<long>(i)));
    item.appendChild(doc.createTextNode(text));
    root.appendChild(item);
  }
  for (auto _ : state) {
    // A new visitor for each pass starts the count at 0 again.
    CountingVisitor v;
    benchmark::DoNotOptimize(doc.traverse(v));
    benchmark::DoNotOptimize(v.count);
  }
}

struct CountingWalker : pugi::xml_tree_walker {
  long count = 0;
  bool for_each(pugi::xml_node &node) override {
    // Attributes are not visited as nodes here, so they are added with their owner. The root gives
    // 1, an item 2 and its text 1: 1 + 100,000 * 3 = 300,001 for the whole tree.
    count += 1 + static_cast<long>(std::distance(node.attributes_begin(), node.attributes_end()));
    // Returning false would end the walk early.
    return true;
  }
};

void BM_PugixmlTraverse(benchmark::State &state) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  // Mirrors the tree of BM_KivTraverse, so that both walks cover the same elements, ids and texts.
  for (int i = 0; i < kTreeElements; ++i) {
    pugi::xml_node item = root.append_child("item");
    item.append_attribute("id") = i;
    item.append_child(pugi::node_pcdata).set_value("text");
  }
  for (auto _ : state) {
    CountingWalker w;
    benchmark::DoNotOptimize(doc.traverse(w));
    benchmark::DoNotOptimize(w.count);
  }
}

BENCHMARK(BM_ViewItem)->Arg(100)->Arg(10000);
BENCHMARK(BM_ResultItem)->Arg(100)->Arg(10000);
BENCHMARK(BM_VectorItem)->Arg(100)->Arg(10000);
BENCHMARK(BM_KivTraverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlTraverse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return kivElementBenchMain(argc, argv); }
