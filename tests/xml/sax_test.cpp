// The plain SAX reader of the start-up options: events, runs of text, the
// read loop, failures as one log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ByteSource.h"
#include "support/LogCapture.h"
#include "xml/KivSaxParse.h"
#include "xml/KivXMLParserRun.h"

namespace {

// Records every event as text: "S:name a=v ...", "E:name", "T:text".
// The context of a run: the source to read and the events seen.
struct Recorder {
  // Borrowed, so it must outlive the run. The parser hands the Recorder's address back as c, and
  // the callbacks cast it to reach this source or the events.
  ByteSource *source;
  std::vector<std::string> events;

  static long read(void *c, signed char *buffer, long offset, long count) {
    return ByteSource::read(static_cast<Recorder *>(c)->source, buffer, offset, count);
  }

  static void start(void *c, char const *name, char const **attributes) {
    std::string e = std::string("S:") + name;
    // Names and values alternate and a null in a name position ends the list, hence the step of
    // two: a, 1, b, <, null gives " a=1 b=<".
    for (char const **a = attributes; a[0] != nullptr; a += 2)
      e += std::string(" ") + a[0] + "=" + a[1];
    static_cast<Recorder *>(c)->events.push_back(e);
  }
  static void end(void *c, char const *name) {
    static_cast<Recorder *>(c)->events.push_back(std::string("E:") + name);
  }
  static void text(void *c, char const *bytes, int length) {
    // The length decides where the run ends; a terminator after bytes is not relied on.
    static_cast<Recorder *>(c)->events.push_back("T:" + std::string(bytes, length));
  }
};

struct SaxRun {
  int answer;
  std::vector<std::string> events;
};

SaxRun parse(ByteSource &source) {
  Recorder r{&source, {}};
  int const answer =
      kivSaxParse(&r, Recorder::read, Recorder::start, Recorder::end, Recorder::text);
  return SaxRun{answer, r.events};
}

SaxRun parse(std::string const &xml) {
  ByteSource source(xml);
  return parse(source);
}

typedef std::vector<std::string> Events;

}  // namespace

TEST(SaxParse, EventsAndRunsOfText) {
  struct Case {
    char const *xml;
    // Text on both sides of a comment, processing instruction or CDATA section must arrive as one
    // T event. A declared entity, internal or external, adds nothing and logs nothing:
    // x&e;y&amp;&#65; gives xy&A, while the predefined and numeric references are still resolved.
    Events events;
  } const cases[] = {
      {"<o>ab<!--c-->cd</o>", {"S:o", "T:abcd", "E:o"}},
      {"<p:x a=\"1\"/>", {"S:p:x a=1", "E:p:x"}},
      {"<o>a<?pi x?>b<![CDATA[<c>]]>d</o>", {"S:o", "T:ab<c>d", "E:o"}},
      {"<r>\n<a/>\n</r>", {"S:r", "T:\n", "S:a", "E:a", "T:\n", "E:r"}},
      {"<!DOCTYPE r [<!ENTITY e \"EXP\">]><r>x&e;y&amp;&#65;</r>", {"S:r", "T:xy&A", "E:r"}},
      {"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>a&x;b</r>",
       {"S:r", "T:ab", "E:r"}},
      {"<o a='1' b='&lt;'><i/></o>", {"S:o a=1 b=<", "S:i", "E:i", "E:o"}},
  };
  for (Case const &c : cases) {
    LogCapture log;
    SaxRun const r = parse(c.xml);
    EXPECT_EQ(r.answer, 1) << c.xml;
    EXPECT_EQ(r.events, c.events) << c.xml;
    EXPECT_TRUE(log.lines().empty()) << c.xml;
  }
}

TEST(SaxParse, LongRunArrivesWhole) {
  // 4096 + 1 + 9 = 4106 bytes with a line break inside; exactly three events means the run was not
  // split.
  std::string const run = std::string(4096, 'a') + "\n" + std::string(9, 'b');
  SaxRun const r = parse("<o>" + run + "</o>");
  EXPECT_EQ(r.answer, 1);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[1], "T:" + run);
}

TEST(SaxParse, EmptyInputCallsNothing) {
  for (long end : {0L, -1L}) {
    ByteSource source("", {}, end);
    LogCapture log;
    SaxRun const r = parse(source);
    EXPECT_EQ(r.answer, 1);
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(SaxParse, NullFunctionsAreAllowed) {
  ByteSource source("<o>t<i/>u</o>");
  // Here the context is the ByteSource itself, because its own read function is passed directly.
  // The second run goes through Recorder::read and so needs a Recorder as context.
  EXPECT_EQ(kivSaxParse(&source, ByteSource::read, nullptr, nullptr, nullptr), 1);
  ByteSource again("<o>t<i/>u</o>");
  Recorder r{&again, {}};
  EXPECT_EQ(kivSaxParse(&r, Recorder::read, Recorder::start, Recorder::end, nullptr), 1);
  EXPECT_EQ(r.events, (Events{"S:o", "S:i", "E:i", "E:o"}));
}

TEST(SaxParse, FailureIsOneLogLine) {
  LogCapture log;
  SaxRun const r = parse("<r>\n<x>\n</y></r>");
  EXPECT_EQ(r.answer, 0);
  EXPECT_EQ(r.events, (Events{"S:r", "T:\n", "S:x"}));  // the last run ends at no tag
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "XML Parser Error: mismatched tag at line 3, column 2, byte 10.");
}

TEST(SaxParse, TruncatedInputFails) {
  for (char const *xml : {"<o>", "<o><i>text", "<o a='1"}) {
    // A fresh capture for each input, so the count of one line belongs to that input alone.
    LogCapture log;
    EXPECT_EQ(parse(xml).answer, 0) << xml;
    ASSERT_EQ(log.lines().size(), 1u) << xml;
    EXPECT_NE(log.lines()[0].find("XML Parser Error: "), std::string::npos);
  }
}

TEST(SaxParse, ShortReadsDoNotEndTheInput) {
  // The options reader delivers pieces of 32,000 bytes: the element after
  // the first pieces still arrives.
  std::string xml = "<o>";
  while (xml.size() < 33000) xml += "<p/>";
  // This starts at byte 33003 (3 + 8250 * 4), beyond the first piece of 32,000 bytes, so it is
  // seen only if reading goes on after a short read.
  xml += "<late/>";
  while (xml.size() < 40000) xml += "<p/>";
  xml += "</o>";
  ByteSource source(xml, std::vector<long>(8, 32000), 0);
  SaxRun const r = parse(source);
  EXPECT_EQ(r.answer, 1);
  int late = 0;
  for (std::string const &e : r.events) late += e == "S:late" ? 1 : 0;
  EXPECT_EQ(late, 1);
  EXPECT_EQ(r.events.back(), "E:o");
}

TEST(SaxParse, SizeLimitHolds) {
  KivXMLLimits const old = kivXMLSetLimits(KivXMLLimits{256, 1000});
  // 3 + 993 + 4 = 1000 bytes, exactly the limit and still accepted; one more x makes 1001 and
  // fails.
  std::string const fits = "<o>" + std::string(993, 'x') + "</o>";
  std::string const over = "<o>" + std::string(994, 'x') + "</o>";
  EXPECT_EQ(parse(fits).answer, 1);
  LogCapture log;
  EXPECT_EQ(parse(over).answer, 0);
  // Put back before the ASSERT below, which returns from the test on failure and would leave the
  // small limit set for later tests.
  kivXMLSetLimits(old);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("document too large"), std::string::npos);
}
