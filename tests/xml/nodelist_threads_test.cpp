// One live view shared by threads while another thread changes its parent,
// and walks running beside changes of the tree.
#include <KivDOMAttribute.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMText.h>
#include <KivString.h>
#include <KivVisitor.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"

namespace {

// Runs node lists and tree walks in several threads at once, with one thread changing the tree in
// two of the tests. Worker threads count mismatches in atomics, and the main thread checks the
// totals after joining them. While the tree changes, a reader accepts answers that a change
// between two calls explains and counts only those that no order of the changes could give. The
// changes in each test cancel out, so the final length is known exactly.
typedef DOMTest NodeListThreadsTest;

// Counts elements and texts; answers 1 throughout.
class CountingVisitor : public KivVisitor {
 public:
  // Plain counters are enough, since each walk makes its own visitor and no other thread sees it.
  long elements = 0, texts = 0;
  int visitDocumentBegin(KivDOMDocument &) override { return 1; }
  int visitDocumentEnd(KivDOMDocument &) override { return 1; }
  int visitElementBegin(KivDOMElement &) override {
    ++elements;
    return 1;
  }
  int visitElementEnd(KivDOMElement &) override { return 1; }
  int visitText(KivDOMText &) override {
    ++texts;
    return 1;
  }
  int visitAttribute(KivDOMAttribute &) override { return 1; }
};

TEST_F(NodeListThreadsTest, SharedViewWhileTheParentChanges) {
  KivDOMElement parent = doc.createElement(KivString("p"));
  for (int i = 0; i < 50; ++i) parent.appendChild(doc.createElement(KivString("k")));
  KivDOMNodeList view = parent.getChildNodes();
  std::atomic<long> bad{0}, reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        long const n = view.getLength();
        for (long i = 0; i < n; ++i) {
          KivDOMNode c = view.item(i);
          // Another thread may have shortened the chain since getLength.
          if (c.getRealObj() != nullptr && text(c.getNodeName()) != "k") bad.fetch_add(1);
          reads.fetch_add(1);
        }
        KivDOMNode k = view.getNamedItem(KivString("k"));
        // Another thread may remove k between the two calls, so -1 alone proves nothing. The
        // parent is asked last, and a removed element is never put back: if k still belongs to
        // parent here, it did so during indexOf as well.
        if (k.getRealObj() != nullptr && view.indexOf(k) < 0 && k.getParentNode() == parent)
          bad.fetch_add(1);
      }
    });
  }
  std::thread walker([&] {
    for (int round = 0; round < 200; ++round) {
      CountingVisitor v;
      // The chain never runs empty, so a walk that meets no element has lost its way in a change.
      if (parent.traverse(v) != 1 || v.elements < 1) bad.fetch_add(1);
    }
  });
  // A thousand appends and a thousand removals of the first child bring the length back to 50.
  for (int i = 0; i < 2000; ++i) {
    if (i % 2 == 0) {
      parent.appendChild(doc.createElement(KivString("k")));
    } else {
      KivDOMNode first = parent.getFirstChild();
      parent.removeChild(first);
    }
    if (i % 100 == 0) {
      KivDOMNode fresh = doc.createElement(KivString("k"));
      // Changes through the view as well, at positions 0 to 6. One k goes in and one k comes out,
      // not necessarily the same one, so the length is unchanged.
      view.insertNamedItem(fresh, i % 7);
      view.removeNamedItem(KivString("k"));
    }
  }
  for (std::thread &t : readers) t.join();
  walker.join();
  EXPECT_EQ(bad.load(), 0);
  // Guards against an empty pass: without any reads, bad would be 0 too.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(view.getLength(), 50);
  EXPECT_EQ(parent.getLength(), 50);
}

// A copy of a live view (createAnother, whose bridge takes no lock) made
// while another thread changes the parent's chain: the copy reads nothing
// of the parent outside the parent's lock.
TEST_F(NodeListThreadsTest, ViewCopiedWhileTheParentChanges) {
  KivDOMElement parent = doc.createElement(KivString("p"));
  parent.appendChild(doc.createElement(KivString("k")));
  KivDOMNodeList view = parent.getChildNodes();
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    while (!stop.load()) {
      parent.appendChild(doc.createElement(KivString("k")));
      // No other thread changes this chain, so the last child is the one just appended. The first
      // k is never removed, and a copy must see a length of 1 or 2.
      KivDOMNode last = parent.getLastChild();
      parent.removeChild(last);
    }
  });
  long bad = 0;
  for (int i = 0; i < 2000; ++i) {
    KivDOMNodeList copy(view.createAnother());
    long const n = copy.getLength();
    if (n < 1 || n > 2 || text(copy.item(0).getNodeName()) != "k") ++bad;
  }
  // Must come before the join, which would otherwise wait forever. The changer tests the flag only
  // between rounds, so its last append is undone and one child remains.
  stop.store(true);
  changer.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(view.getLength(), 1);
}

TEST_F(NodeListThreadsTest, ResultListReadByThreads) {
  KivDOMElement root = doc.createElement(KivString("r"));
  for (int i = 0; i < 100; ++i) root.appendChild(doc.createElement(KivString("x")));
  KivDOMNodeList found = root.getElementsByTagName(KivString("x"));
  // Filled by a walk along the siblings before the threads start, and only read after that.
  std::vector<KivDOMNode> expected;
  for (KivDOMNode c = root.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    expected.push_back(c);
  std::atomic<long> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (long i = 0; i < 100; ++i) {
          // Odd threads read from the end, so a position the shared list might remember between
          // calls is pulled both ways.
          long const at = (t % 2 == 0) ? i : 99 - i;
          if (found.item(at) != expected[at]) bad.fetch_add(1);
        }
    });
  }
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
