// One writer shared by two threads: each call writes its node whole into its
// own stream.
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "io/StreamTest.h"

namespace {

class WriterThreads : public StreamTest {};

}  // namespace

TEST_F(WriterThreads, CallsTakeTurns) {
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivDOMElement trees[2];
  for (int t = 0; t < 2; ++t) {
    trees[t] = doc.createElement(KivString(t == 0 ? "a" : "b"));
    for (int i = 0; i < 50; ++i) {
      KivDOMElement child = doc.createElement(KivString("c"));
      child.setAttribute(KivString("n"), KivString(std::to_string(i).c_str()));
      trees[t].appendChild(child);
    }
  }
  // The expected texts are produced before the second thread starts, so they cannot be mixed
  // themselves.
  std::string want[2];
  for (int t = 0; t < 2; ++t) {
    KivBinary out = newBlob();
    writer.serializeAsXML(trees[t], out);
    want[t] = bytesOf(out);
  }
  // Each thread counts in its own slot, so the counters need no lock.
  int bad[2] = {0, 0};
  auto run = [&](int t) {
    for (int round = 0; round < 200; ++round) {
      KivBinary out = newBlob();
      // Fifty children make each text long. A byte from the other thread's tree, or a switch of
      // stream midway, makes the comparison fail.
      if (writer.serializeAsXML(trees[t], out) != 1 || bytesOf(out) != want[t]) ++bad[t];
    }
  };
  std::thread other(run, 1);
  run(0);
  // The lambda refers to locals of this test, so the thread must end before they are read below or
  // go out of scope.
  other.join();
  EXPECT_EQ(bad[0], 0);
  EXPECT_EQ(bad[1], 0);
}
