// The default document swapped while other threads make detached nodes, and
// one tree changed from several threads.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivFactory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/DOMTest.h"

namespace {

typedef DOMTest DocumentThreadsTest;

TEST_F(DocumentThreadsTest, NodesMadeWhileTheDefaultDocumentChangesKeepTheirOwner) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> makers;
  std::atomic<int> checked{0};
  for (int t = 0; t < 4; ++t) {
    makers.emplace_back([&] {
      while (!stop.load()) {
        KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0L));
        KivDOMNode owner = e.getParentNode();
        // A detached node's owner is a document, or none between swaps.
        if (owner.getRealObj() != nullptr && owner.getNodeType() == 5) checked.fetch_add(1);
      }
    });
  }
  // At least 2,000 swaps, and on until the makers have seen a document (a
  // loaded machine may not run them during the first swaps).
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 2000 || (checked.load() == 0 && std::chrono::steady_clock::now() < deadline);
       ++i) {
    KivFactory::setDefaultDoc(
        i % 3 == 0 ? KivDOMDocument()
                   : KivDOMDocument(KivFactory::getObjectStatic(kivClassDomDocument, 0L)));
    KivDOMDocument current = KivFactory::getDefaultDoc();
    if (current.getRealObj() != nullptr) {
      EXPECT_EQ(current.getNodeType(), 5);
    }
  }
  stop.store(true);
  for (std::thread &t : makers) t.join();
  EXPECT_GT(checked.load(), 0);
}

TEST_F(DocumentThreadsTest, ATreeSharedBetweenThreadsStaysWhole) {
  KivDOMElement root = doc.createElement(KivString("root"));
  doc.appendChild(root);
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        KivDOMElement e = doc.createElement(KivString("item"));
        root.appendChild(e);
        if (i % 5 == t % 5) {
          KivDOMNode first = root.getFirstChild();
          root.removeChild(first);
        }
      }
    });
  }
  for (std::thread &t : workers) t.join();
  long n = 0;
  KivDOMNode previous;
  for (KivDOMNode c = root.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling()) {
    EXPECT_EQ(c.getPreviousSibling(), previous);
    EXPECT_EQ(c.getParentNode(), root);
    previous = c;
    ++n;
  }
  EXPECT_EQ(n, root.getLength());
  EXPECT_EQ(root.getLastChild(), previous);
  // A first child another thread removed in between is no child any more.
  EXPECT_GE(n, kThreads * kEach - kThreads * kEach / 5);
  EXPECT_LT(n, kThreads * kEach);
}

}  // namespace
