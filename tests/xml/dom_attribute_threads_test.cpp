// Named node maps and attribute lists shared between threads: one lock, the
// map's, covers each operation, and look-ups take each entry's lock inside it.
#include <KivDOMAttribute.h>
#include <KivDOMAttributeList.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNamedNodeMap.h"

namespace {

using AttributeThreads = DOMTest;

constexpr int kThreads = 4;
constexpr int kEach = 200;

}  // namespace

TEST_F(AttributeThreads, SettersOfOneListKeepEveryNameOnce) {
  KivDOMAttributeList list(KivFactory::getObjectStatic(kivClassDomAttributeList, 0, 0L));
  ASSERT_NE(list.getRealObj(), nullptr);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        KivDOMAttribute own = doc.createAttribute(KivString(name.c_str()));
        own.setValue(KivString(name.c_str()));
        list.setAttribute(own);
        KivDOMAttribute shared = doc.createAttribute(KivString("shared"));
        shared.setValue(KivString(name.c_str()));
        list.setAttribute(shared);  // replaces in place
        EXPECT_FALSE(isNullString(list.getValue(KivString("shared"))));
      }
    });
  }
  for (std::thread &w : workers) w.join();
  ASSERT_EQ(list.getLength(), kThreads * kEach + 1);
  std::set<std::string> names;
  for (long i = 0; i < list.getLength(); ++i) {
    names.insert(text(list.getName(i)));
    EXPECT_EQ(list.item(i).getParentNode().getRealObj(), nullptr);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kEach + 1));
  EXPECT_EQ(names.count("shared"), 1u);
}

TEST_F(AttributeThreads, LookUpsByTagWhileOthersAppend) {
  KivDOMNamedNodeMap map(KivFactory::getObjectStatic(kivClassDomNamedNodeMap, 0, 0L));
  long const tag = KivProcess::nameToTag(KivString("item"));
  KivRDOMNamedNodeMap *real = kivDOMReal<KivRDOMNamedNodeMap>(map);
  ASSERT_NE(real, nullptr);
  std::atomic<int> writersLeft{kThreads};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        KivDOMElement e = doc.createElement(i % 2 == 0 ? tag : tag + 1);
        map.appendNamedItem(e);
      }
      writersLeft.fetch_sub(1);
    });
  }
  workers.emplace_back([&] {
    KivDOMNode none;
    while (writersLeft.load() > 0) {
      KivRDOMElement *first = real->getNamedItem(tag, none);
      if (first != nullptr) {
        EXPECT_EQ(first->getNodeID(), tag);
      }
    }
  });
  for (std::thread &w : workers) w.join();
  EXPECT_EQ(map.getLength(), kThreads * kEach);
  // Walking by tag, each behind the last, meets every matching element once.
  long matches = 0;
  KivDOMNode after;
  for (KivRDOMElement *e = real->getNamedItem(tag, after); e != nullptr;
       e = real->getNamedItem(tag, after)) {
    after = kivDOMHandle<KivDOMNode>(e);
    ++matches;
  }
  EXPECT_EQ(matches, kThreads * kEach / 2);
}
