// A processing instruction copied (createAnother) while another thread sets
// its data: the copy reads the data under the instruction's lock.
#include <KivDOMDocument.h>
#include <KivDOMProcessingInstruction.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/DOMTest.h"
#include "support/StringText.h"

using MinorKindsThreads = DOMTest;

TEST_F(MinorKindsThreads, CopiesWhileTheDataChanges) {
  KivDOMProcessingInstruction pi = doc.createProcessingInstruction(KivString("t"), KivString("a"));
  int const rounds = 2000;
  std::thread writer([&] {
    for (int i = 0; i < rounds; ++i) pi.setData(KivString(i % 2 == 0 ? "a" : "b"));
  });
  for (int i = 0; i < rounds; ++i) {
    KivDOMProcessingInstruction copy(pi.createAnother());
    std::string data = text(copy.getData());
    EXPECT_TRUE(data == "a" || data == "b") << data;
    EXPECT_EQ(text(copy.getTarget()), "t");
  }
  writer.join();
}
