// One text node edited by several threads: each edit and its record are one
// step under the node's lock.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"

namespace {

using CharacterDataThreads = DOMTest;

// The text of the child of record named name.
std::string childText(KivDOMNode const &record, char const *name) {
  for (KivDOMNode c = record.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    if (text(c.getNodeName()) == name) return text(c.getFirstChild().getNodeValue());
  return "<missing>";
}

}  // namespace

TEST_F(CharacterDataThreads, EditsAndTheirRecordsDoNotInterleave) {
  KivDOMText node = doc.createTextNode(KivString(""));
  node.captureChangesON();
  int const threads = 4, each = 100;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      KivString unit(t % 2 == 0 ? "a" : "b");
      for (int i = 0; i < each; ++i) {
        if (i % 2 == 0)
          node.appendData(unit);
        else
          node.insertData(0, unit);
      }
    });
  }
  for (std::thread &w : workers) w.join();
  EXPECT_EQ(node.getLength(), threads * each);
  KivDOMElement changes = node.getChanges();
  ASSERT_EQ(changes.getLength(), threads * each);
  // Each record's text before is the previous record's text after.
  std::string last;
  for (KivDOMNode r = changes.getFirstChild(); r.getRealObj() != nullptr; r = r.getNextSibling()) {
    std::string before = childText(r, "Before"), after = childText(r, "After");
    EXPECT_EQ(before, last);
    EXPECT_EQ(after.size(), before.size() + 1);
    last = after;
  }
  EXPECT_EQ(last, text(node.getData()));
}

// equals reaches the object model's unlocked bridge: it reads each node's
// data under that node's lock alone, so two nodes compared both ways while
// their data changes neither race nor wait for each other.
TEST_F(CharacterDataThreads, EqualsWhileTheDataChanges) {
  KivDOMText a = doc.createTextNode(KivString("x"));
  KivDOMText b = doc.createTextNode(KivString("x"));
  int const rounds = 2000;
  std::vector<std::thread> workers;
  workers.emplace_back([&] {
    for (int i = 0; i < rounds; ++i) a.equals(b);
  });
  workers.emplace_back([&] {
    for (int i = 0; i < rounds; ++i) b.equals(a);
  });
  workers.emplace_back([&] {
    for (int i = 0; i < rounds; ++i) {
      a.setData(KivString(i % 2 == 0 ? "x" : "y"));
      b.setData(KivString(i % 3 == 0 ? "x" : "y"));
    }
  });
  for (std::thread &w : workers) w.join();
  a.setData(KivString("same"));
  b.setData(KivString("same"));
  EXPECT_EQ(a.equals(b), 1);
}
