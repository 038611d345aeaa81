// Element values from several threads: the first reads of number text
// share one C locale object made on first use, and the factory's "dt"
// marks change under its lock while other threads ask for them.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/KivFactoryInternals.h"
#include "support/DOMTest.h"

namespace {

class ElementValuesThreads : public DOMTest {};

TEST_F(ElementValuesThreads, NumberTextAndMarksFromManyThreads) {
  constexpr int kThreads = 6;
  std::vector<KivDOMElement> leaves;
  for (int i = 0; i < kThreads; ++i) {
    KivDOMElement e = doc.createElement(KivString("v"));
    e.setString(KivString("2.5"));
    leaves.push_back(e);
  }
  long const classID = KivProcess::nameToTag(KivString("ThreadsMarked"));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 200; ++n) {
        if (leaves[i].getDouble() != 2.5 || leaves[i].getFloat() != 2.5f) ++wrong;
        if (i == 0 && n == 100) KivFactory::setXmlLocal(classID);
        // No prototype: never an object, marked or not.
        if (kivFactoryXmlPrototype(classID, 0).getRealObj() != nullptr) ++wrong;
        if (kivFactoryXmlPrototype(kivClassDomElement, 0).getRealObj() == nullptr) ++wrong;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  KivFactory::unregisterClass(classID);
}

}  // namespace
