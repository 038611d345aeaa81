// A list shared between threads: each operation runs whole under the list's
// lock, the kept position pair included.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMRepeatingNodeList.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "support/DOMTest.h"
#include "support/StringText.h"

namespace {

class ListThreads : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivListClassesRegister();
  }
};

TEST_F(ListThreads, AppendersAndReadersShareOneList) {
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  int const writers = 4;
  int const each = 300;
  std::vector<std::vector<KivDOMElement>> made(writers);
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < each; ++i) {
        made[w].push_back(doc.createElement(KivString("E")));
        EXPECT_EQ(list.add(made[w].back()), 1);
      }
    });
  }
  // Appends only: every position below a size read earlier holds an element,
  // whichever thread moved the kept pair in between.
  std::thread reader([&] {
    for (int round = 0; round < 2000; ++round) {
      long const n = list.size();
      if (n == 0) continue;
      EXPECT_NE(list.elementAt(n - 1).getRealObj(), nullptr);
      EXPECT_NE(list.elementAt(n / 2).getRealObj(), nullptr);
      EXPECT_NE(list.elementAt(0).getRealObj(), nullptr);
    }
  });
  for (std::thread &t : threads) t.join();
  reader.join();
  ASSERT_EQ(list.size(), writers * each);
  for (auto const &elements : made)
    for (KivDOMElement const &e : elements) EXPECT_GE(list.indexOf(e), 0);
}

TEST_F(ListThreads, ClonesWhileAnotherThreadHidesAndReplaces) {
  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  for (int i = 0; i < 50; ++i) list.add(doc.createElement(KivString("E")));
  std::thread changer([&] {
    for (int round = 0; round < 500; ++round) {
      list.hideElementAt(round % 50);
      list.setElementAt(doc.createElement(KivString("F")), round % 40);
      list.unhideElementAt(round % 50);
    }
  });
  for (int round = 0; round < 200; ++round) {
    KivList copy(list.cloneNode(1));
    long const n = copy.size();
    EXPECT_TRUE(n == 49 || n == 50) << n;
    KivList part = list.subList(0, 10);
    EXPECT_EQ(part.size(), 10);
  }
  changer.join();
  EXPECT_EQ(list.size(), 50);
}

TEST_F(ListThreads, RepeatingListFixesOneMemberClass) {
  KivDOMRepeatingNodeList list(KivFactory::getObjectStatic(kivClassRepeatingList, 0L));
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 100; ++i) {
        KivString s("s");
        list.add(s);
      }
    });
  }
  for (std::thread &t : threads) t.join();
  ASSERT_EQ(list.size(), 400);
  EXPECT_EQ(text(list.getStringAt(399)), "s");
}

}  // namespace
