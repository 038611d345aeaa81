// The parser on other threads: a document at the nesting limit built,
// written, cloned and released on a library thread (its stack is the
// 256 KiB floor), and one parser shared by two threads.
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "io/StreamTest.h"
#include "native/_KivThread.h"
#include "support/Sanitizers.h"
#include "xml/KivDOMInternals.h"

// The sanitizers' stack frames are several times larger.
#if defined(KIV_TEST_ASAN) || defined(KIV_TEST_TSAN)
constexpr bool kLargeFrames = true;
#else
constexpr bool kLargeFrames = false;
#endif

namespace {

class ParserThreads : public StreamTest {};

std::string nested(int levels) {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<e a=\"1\">t";
  for (int i = 0; i < levels; ++i) xml += "</e>";
  return xml;
}

struct DeepRun {
  std::string input;
  std::string output;
  std::atomic<int> depth{0};
  std::atomic<int> done{0};
};

KivDOMDocument parseBytes(std::string const &xml) {
  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  KivBinary in(KivFactory::getObjectStatic(kivClassBinary, 0L));
  in.write(reinterpret_cast<signed char *>(const_cast<char *>(xml.data())), 0,
           static_cast<long>(xml.size()));
  in.close();
  return parser.buildObjects(in);
}

// The writer's text of a deep clone of the document element.
std::string cloneAndWrite(KivDOMDocument const &doc) {
  KivDOMNode clone = doc.getFirstChild().cloneNode(1);
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
  writer.serializeAsXML(clone, out);
  out.close();
  std::string text;
  signed char chunk[4096];
  for (long n; (n = out.read(chunk, 0, sizeof chunk)) > 0;)
    text.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
  return text;
}

void buildDeep(KivThreadHandle, uintptr_t a1, uintptr_t, uintptr_t) {
  DeepRun *run = reinterpret_cast<DeepRun *>(a1);
  {
    KivDOMDocument doc = parseBytes(run->input);
    int depth = 0;
    for (KivDOMNode n = doc.getFirstChild(); n.getRealObj() != nullptr; n = n.getFirstChild(7))
      ++depth;
    run->depth.store(depth);
    // The deep clone and the writer recurse once per level: under a
    // sanitizer their frames pass the 256 KiB floor at this depth, so there
    // they run on the test's own thread.
    if (!kLargeFrames) run->output = cloneAndWrite(doc);
  }
  run->done.store(1);
}

}  // namespace

TEST_F(ParserThreads, DeepDocumentOnALibraryThread) {
  DeepRun run;
  run.input = nested(256);
  KivThreadHandle thread = 0;
  ASSERT_EQ(_KivThreadCreate(&thread, KIV_THREAD_FLAG_AUTO_DESTROY, "deep", &buildDeep, nullptr, 0,
                             reinterpret_cast<uintptr_t>(&run), 0, 0),
            0);
  ASSERT_EQ(kivThreadWaitIdle(120000), 1);
  EXPECT_EQ(run.done.load(), 1);
  EXPECT_EQ(run.depth.load(), 256);
  if (kLargeFrames) run.output = cloneAndWrite(parseBytes(run.input));
  EXPECT_EQ(run.output, run.input);
}

TEST_F(ParserThreads, SharedParserRunsOneDocumentAtATime) {
  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  std::atomic<int> good{0};
  auto work = [&](char const *name) {
    std::string const xml = std::string("<") + name + "><i>x</i><i>y</i></" + name + ">";
    for (int i = 0; i < 50; ++i) {
      KivBinary in = blobOf(xml);
      KivDOMDocument doc = parser.buildObjects(in);
      if (doc.getRealObj() != nullptr && text(doc.getFirstChild().getNodeName()) == name &&
          KivDOMElement(doc.getFirstChild()).getLength() == 2)
        ++good;
    }
  };
  std::thread a(work, "a"), b(work, "b");
  a.join();
  b.join();
  EXPECT_EQ(good.load(), 100);
}

TEST_F(ParserThreads, FailureOnAThreadTheLibraryNeverAdopted) {
  // The failure answers empty and leaves its error on that thread's stack;
  // once it is cleared the next document is built.
  bool failedEmpty = false, errorKept = false, goodBuilt = false;
  std::thread t([&] {
    failedEmpty = parseBytes("<a><b></a>").getRealObj() == nullptr;
    KivThread &self = KivProcess::getCurrThread();
    errorKept = text(self.getErrorObject().getNodeName()) == "XMLParserError";
    self.clearErrors();
    goodBuilt = parseBytes("<a/>").getRealObj() != nullptr;
  });
  t.join();
  EXPECT_TRUE(failedEmpty);
  EXPECT_TRUE(errorKept);
  EXPECT_TRUE(goodBuilt);
}
