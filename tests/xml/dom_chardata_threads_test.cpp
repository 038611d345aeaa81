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
    if (kivText(c.getNodeName()) == name) return kivText(c.getFirstChild().getNodeValue());
  return "<missing>";
}

}  // namespace

TEST_F(CharacterDataThreads, EditsAndTheirRecordsDoNotInterleave) {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0, 0L));
  KivDOMText text = doc.createTextNode(KivString(""));
  text.captureChangesON();
  int const threads = 4, each = 100;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      KivString unit(t % 2 == 0 ? "a" : "b");
      for (int i = 0; i < each; ++i) {
        if (i % 2 == 0)
          text.appendData(unit);
        else
          text.insertData(0, unit);
      }
    });
  }
  for (std::thread &w : workers) w.join();
  EXPECT_EQ(text.getLength(), threads * each);
  KivDOMElement changes = text.getChanges();
  ASSERT_EQ(changes.getLength(), threads * each);
  // Each record's text before is the previous record's text after.
  std::string last;
  for (KivDOMNode r = changes.getFirstChild(); r.getRealObj() != nullptr; r = r.getNextSibling()) {
    std::string before = childText(r, "Before"), after = childText(r, "After");
    EXPECT_EQ(before, last);
    EXPECT_EQ(after.size(), before.size() + 1);
    last = after;
  }
  EXPECT_EQ(last, kivText(text.getData()));
}
