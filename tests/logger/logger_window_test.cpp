// The logger's window side: pieces and columns of the page's rows, the
// ring's bound, log with and without formatting, the services' message
// classes, the placement in "Settings", and the trace datagrams.
#include <Kiv.h>
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/KivLogSink.h"
#include "logger/KivLoggerWindow.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "support/TempFiles.h"

namespace {

// The library started with the window bit; standard error captured.
class LoggerWindow : public ::testing::Test {
 protected:
  // Formatting is off before the mark is taken, and the mark comes last, so rows written while the
  // library starts stay out of rows().
  void SetUp() override {
    Kiv::init(0, 1);
    kivLoggerSetFormatting(0);
    mark();
  }
  // Formatting and mode are values of the whole process, so both go back to 0 for the next test.
  // Kiv::destroy() pairs with the init in SetUp.
  void TearDown() override {
    kivLoggerSetFormatting(0);
    Kiv::destroy();
    gKivLoggerMode = 0;
  }
  // Asks for no rows and keeps only the answer: the position after the newest row, from which
  // rows() later copies.
  void mark() { from_ = kivLogRingCopy(0, 0, nullptr, nullptr); }
  // The rows appended since the last mark.
  std::vector<KivLogRow> rows() {
    // Reading does not move the mark, so a test can call texts() and then rows() and see the same
    // rows twice.
    std::vector<KivLogRow> out;
    kivLogRingCopy(from_, kivLogRingMaxRows, &out, nullptr);
    return out;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (KivLogRow const &r : rows()) out.push_back(r.text);
    return out;
  }
  // As a member it exists before SetUp runs and goes after TearDown, so lines of start-up and
  // shutdown are captured too.
  LogCapture capture_;
  uint64_t from_ = 0;
};

using Texts = std::vector<std::string>;

TEST_F(LoggerWindow, LineFeedEndsAPieceAndTheLastCarriesTheColumns) {
  KivLogger::logDebugString("x\ny");
  std::vector<KivLogRow> got = rows();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "x");
  // The first piece has no columns, and its thread is empty. Time and thread stand on the last
  // piece of the line.
  EXPECT_FALSE(got[0].hasColumns);
  EXPECT_EQ(got[0].thread, "");
  EXPECT_EQ(got[1].text, "y");
  EXPECT_TRUE(got[1].hasColumns);
  char tid[32];
  // The thread column is the kernel's thread id in upper-case hexadecimal, not the value of
  // pthread_self().
  std::snprintf(tid, sizeof tid, "0x%lX", static_cast<long>(syscall(SYS_gettid)));
  EXPECT_EQ(got[1].thread, tid);
  // regex_match must cover the whole text, so anything before or after the date and time fails
  // too.
  EXPECT_TRUE(std::regex_match(got[1].time, std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d)")))
      << got[1].time;
  EXPECT_EQ(got[1].level, KIV_LOG_INFO);
  EXPECT_EQ(got[1].sequence, got[0].sequence + 1);
}

TEST_F(LoggerWindow, PiecesTable) {
  // The lengths cross the two piece limits: 100 is 64 + 36 for short pieces, 5000 is 4095 + 905
  // for long ones.
  std::string const hundred(100, 'a');
  // 62 characters and a tab widened to 3 blanks would make 65, one over the limit of 64. The
  // blanks are not split; they open the next piece together with the c.
  std::string const sixtyTwo(62, 'b');
  std::string const fiveThousand(5000, 'c');
  struct Case {
    char const *what;
    std::string text;
    bool shortPieces;
    Texts expected;
  } const cases[] = {
      {"100 characters", hundred, true, {std::string(64, 'a'), std::string(36, 'a')}},
      {"64 characters stay one", std::string(64, 'a'), true, {std::string(64, 'a')}},
      {"tab as three blanks", "a\tb", true, {"a   b"}},
      {"a tab that does not fit", sixtyTwo + "\tc", true, {sixtyTwo, "   c"}},
      {"long pieces", fiveThousand, false, {std::string(4095, 'c'), std::string(905, 'c')}},
      {"one trailing line feed dropped", "z\n", true, {"z"}},
      {"empty", "", true, {""}},
      {"empty lines kept", "a\n\nb", true, {"a", "", "b"}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new mark, each case would also see the rows of the cases before it.
    mark();
    kivLogLinePieces(KIV_LOG_WARNING, c.text.c_str(), c.shortPieces);
    EXPECT_EQ(texts(), c.expected);
    std::vector<KivLogRow> got = rows();
    for (size_t i = 0; i < got.size(); ++i) {
      // Holds for a single piece as well: with one row, i + 1 is 1 and the row has the columns.
      EXPECT_EQ(got[i].hasColumns, i + 1 == got.size());
      EXPECT_EQ(got[i].level, KIV_LOG_WARNING);
    }
  }
}

// The threshold governs other outputs, not the ring: a debug line is kept although the level is
// off. The level goes back to 99, the value under which the mode decides.
TEST_F(LoggerWindow, EveryLineReachesTheRowsWhateverTheThreshold) {
  KivLogger::setLevel(KIV_LOG_OFF);
  kivLogLine(KIV_LOG_DEBUG, "below every threshold");
  KivLogger::setLevel(99);
  EXPECT_EQ(texts(), Texts{"below every threshold"});
}

// Bit 0x04 alone lowers the threshold to information. With bit 0x01 beside it (0x05) the threshold
// stays at warnings, as it does with neither.
TEST(LoggerWindowThreshold, TheWindowBitKeepsWarningsOnStandardError) {
  // This test runs without the fixture, so it saves the mode and puts it back itself.
  uint32_t saved = gKivLoggerMode;
  // At 99 no level of its own is in force, and the thresholds below follow from gKivLoggerMode.
  kivLogSetLevel(99);
  struct Case {
    uint32_t mode;
    int threshold;
  } const cases[] = {{0x04, KIV_LOG_INFO},
                     {0x05, KIV_LOG_WARNING},
                     {0x01, KIV_LOG_WARNING},
                     {0x00, KIV_LOG_WARNING}};
  for (Case const &c : cases) {
    gKivLoggerMode = c.mode;
    EXPECT_EQ(kivLogThreshold(), c.threshold) << c.mode;
  }
  // The same mode gave the warning threshold in the table; now the level that was set wins over
  // it.
  gKivLoggerMode = 0x05;
  kivLogSetLevel(KIV_LOG_DEBUG);  // setLevel still holds
  EXPECT_EQ(kivLogThreshold(), KIV_LOG_DEBUG);
  kivLogSetLevel(99);
  gKivLoggerMode = saved;
}

// Each number is one row, so of 0 to 19999 the ring's 10,000 rows hold 10000 to 19999.
TEST_F(LoggerWindow, TheRingKeepsTheLastRowsAndCountsTheDropped) {
  uint64_t droppedBefore = 0;
  // The count may already be above 0 from earlier tests, so the check below compares against this
  // start. It uses at least, not equal, because older rows still in the ring are pushed out as
  // well.
  kivLogRingCopy(0, 0, nullptr, &droppedBefore);
  for (int i = 0; i < 20000; ++i) kivLogLine(KIV_LOG_INFO, std::to_string(i).c_str());
  std::vector<KivLogRow> all;
  uint64_t dropped = 0;
  // Asks for twice the limit, so that the ring and not the request bounds the answer.
  uint64_t next = kivLogRingCopy(0, kivLogRingMaxRows * 2, &all, &dropped);
  ASSERT_EQ(all.size(), kivLogRingMaxRows);
  EXPECT_EQ(all.front().text, "10000");
  EXPECT_EQ(all.back().text, "19999");
  // The answer is the position after the last copied row and can be passed as the start of the
  // next copy.
  EXPECT_EQ(all.back().sequence + 1, next);
  EXPECT_GE(dropped, droppedBefore + 10000);
  // A reader behind the ring resumes at its oldest row.
  std::vector<KivLogRow> late;
  kivLogRingCopy(1, 5, &late, nullptr);
  ASSERT_EQ(late.size(), 5u);
  EXPECT_EQ(late[0].text, "10000");
}

// Each text of 100,000 bytes gives 25 pieces (24 of 4095 and one of 1720), so 200 texts give 5,000
// rows. That is below the row limit, and so it is the byte limit that drops rows here.
TEST_F(LoggerWindow, TheRingBoundsItsText) {
  std::string const big(100000, 'q');
  for (int i = 0; i < 200; ++i) kivLogLinePieces(KIV_LOG_INFO, big.c_str(), false);
  std::vector<KivLogRow> all;
  kivLogRingCopy(0, kivLogRingMaxRows, &all, nullptr);
  size_t bytes = 0;
  for (KivLogRow const &r : all) bytes += r.text.size();
  EXPECT_LE(bytes, kivLogRingMaxBytes);
  // Rows are dropped whole, so the total may lie somewhat under the limit. The margin of 8192 is a
  // little more than two of the longest pieces.
  EXPECT_GT(bytes, kivLogRingMaxBytes - 8192);
}

// Makes a string buffer stream that holds the bytes. Closing it after the write sets it back, so
// the next read begins at the first byte. Empty bytes write nothing.
KivIOStream newStream(std::string const &bytes) {
  KivIOStream s(KivFactory::getObjectStatic(kivClassStringBufferIOStream, 0));
  // write takes a pointer to non-const bytes, hence the copy.
  std::string copy = bytes;
  if (!copy.empty()) s.write(reinterpret_cast<signed char *>(&copy[0]), 0, copy.size());
  s.close();
  return s;
}

// Whether stream reads from its start again (it was closed).
bool readsFromStart(KivIOStream &s, std::string const &bytes) {
  // Reads one byte and closes again, which leaves the stream at its start for the next user. Empty
  // bytes answer false, as there is no first byte to compare.
  signed char first = s.readByte();
  s.close();
  return !bytes.empty() && first == static_cast<signed char>(bytes[0]);
}

// 60 bytes give a row of 54 and one of 6. Both rounds expect the same, since formatting does
// nothing for text/plain.
TEST_F(LoggerWindow, LogUnformattedIn54ByteLines) {
  std::string const sixty(60, 'm');
  for (int formatting : {0, 1}) {
    SCOPED_TRACE(formatting);
    kivLoggerSetFormatting(formatting);
    mark();
    KivIOStream s = newStream(sixty);
    KivLogger::log(0, 0, s, 9, KivString("text/plain"));
    EXPECT_EQ(texts(), (Texts{std::string(54, 'm'), std::string(6, 'm')}));
    EXPECT_TRUE(readsFromStart(s, sixty));
  }
  // The string form goes through a stream of its own.
  mark();
  KivLogger::log(0, 0, KivString(sixty.c_str()), 9, KivString());
  EXPECT_EQ(texts(), (Texts{std::string(54, 'm'), std::string(6, 'm')}));
}

// Decoding needs formatting switched on and the form media type, whose case does not matter. Then
// %3D becomes = and + becomes a blank; if either condition is missing, the bytes are logged as
// they are.
TEST_F(LoggerWindow, LogFormText) {
  struct Case {
    int formatting;
    char const *type;
    Texts expected;
  } const cases[] = {
      {1, "Application/X-WWW-Form-Urlencoded", {"a=b c"}},
      {0, "Application/X-WWW-Form-Urlencoded", {"a%3Db+c"}},
      {1, "text/plain", {"a%3Db+c"}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(std::to_string(c.formatting) + c.type);
    kivLoggerSetFormatting(c.formatting);
    mark();
    KivIOStream s = newStream("a%3Db+c");
    KivLogger::log(0, 0, s, 100, KivString(c.type));
    EXPECT_EQ(texts(), c.expected);
    // log must leave the stream rewound, or whoever sends the body after it would find nothing to
    // read.
    EXPECT_TRUE(readsFromStart(s, "a%3Db+c"));
  }
  // Decoded UTF-8 stays UTF-8.
  kivLoggerSetFormatting(1);
  // %C3%A9 are the two bytes of one character. They must come out side by side and not be
  // converted one by one.
  mark();
  KivIOStream s = newStream("x=%C3%A9");
  KivLogger::log(0, 0, s, 100, KivString("application/x-www-form-urlencoded"));
  EXPECT_EQ(texts(), Texts{"x=\xC3\xA9"});
  // The values of secret fields never reach the log, however their names
  // are written.
  mark();
  // The names show the variants: an upper-case letter, an underscore written as %5F and an empty
  // value. The mask has the same length for each, so it tells neither the length of a value nor
  // that it is empty. The field n is not secret and keeps its value.
  KivIOStream login = newStream("Password=s%3Dcret&api%5Ftoken=abc&pwd=&n=1");
  KivLogger::log(0, 0, login, 100, KivString("application/x-www-form-urlencoded"));
  EXPECT_EQ(texts(), Texts{"Password=********&api_token=********&pwd=********&n=1"});
}

// The layout: a tag starts a line, two blanks for each open element, and text stays behind its
// opening tag. A closing tag stands at the depth of its opening one.
Texts const kXmlLines = {"<?xml version=\"1.0\"?>", "<a>", "  <b>t", "  </b>", "  <c/>", "</a>"};
// Holds no line feed, so every break in the expected lines comes from the formatter.
std::string const kXml = "<?xml version=\"1.0\"?><a><b>t</b><c/></a>";

TEST_F(LoggerWindow, LogXmlOneTagALine) {
  kivLoggerSetFormatting(1);
  KivIOStream s = newStream(kXml);
  KivLogger::log(0, 0, s, 11, KivString("text/xml"));
  EXPECT_EQ(texts(), kXmlLines);
  EXPECT_TRUE(readsFromStart(s, kXml));
  // Formatting off: raw chunks.
  kivLoggerSetFormatting(0);
  mark();
  // The text is 40 bytes long, under the 54 of a raw row, so it arrives as one row.
  KivLogger::log(0, 0, KivString(kXml.c_str()), 11, KivString());
  EXPECT_EQ(texts(), (Texts{kXml}));
}

// Cuts the text at each position, both ends included, where one block is empty. At 22, for
// example, the first block ends with the bare < of <a>, so the formatter must carry its state from
// block to block. It is called directly and indents although formatting is off.
TEST_F(LoggerWindow, XmlLinesDoNotDependOnBlockBoundaries) {
  for (size_t at = 0; at <= kXml.size(); ++at) {
    SCOPED_TRACE(at);
    mark();
    kivLogXmlBlocks({kXml.substr(0, at), kXml.substr(at)});
    EXPECT_EQ(texts(), kXmlLines);
  }
}

// Depth may change only at real tags. A tag inside a comment, CDATA or a processing instruction
// opens nothing, and a > inside quotes or the DOCTYPE's brackets does not end the markup. Blanks
// and line feeds between tags are dropped, and closing tags without a partner do not push the
// depth below 0, so <z/> stands at the left edge.
TEST_F(LoggerWindow, XmlMarkupThatOpensNothing) {
  struct Case {
    char const *xml;
    Texts expected;
  } const cases[] = {
      {"<a><!-- <b> --><c/></a>", {"<a>", "  <!-- <b> -->", "  <c/>", "</a>"}},
      {"<a><![CDATA[<x>]]></a>", {"<a>", "  <![CDATA[<x>]]>", "</a>"}},
      {"<a><?pi <b>?><b/></a>", {"<a>", "  <?pi <b>?>", "  <b/>", "</a>"}},
      {"<a t='x>y'><b/></a>", {"<a t='x>y'>", "  <b/>", "</a>"}},
      {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", {"<!DOCTYPE a [<!ELEMENT a ANY>]>", "<a/>"}},
      {"<a>\n  <b/>\n</a>\n", {"<a>", "  <b/>", "</a>"}},
      {"</x></y><z/>", {"</x>", "</y>", "<z/>"}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.xml);
    mark();
    kivLogXmlBlocks({c.xml});
    EXPECT_EQ(texts(), c.expected);
  }
}

TEST_F(LoggerWindow, RegistrationRowsAndFlagWords) {
  KivLoggerRegistrationData classes[] = {{"One", 1}, {"Two", 6}};
  // Starts at -1 to show that registering clears the word.
  long flags = -1;
  KivLogger::registerService(1001, classes, 2, &flags);
  EXPECT_EQ(flags, 0);
  std::vector<KivLoggerServiceRow> rows = kivLoggerServiceRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].tag, 1001);
  ASSERT_EQ(rows[0].classes.size(), 2u);
  EXPECT_EQ(rows[0].classes[1].first, "Two");
  EXPECT_EQ(rows[0].classes[1].second, 6);

  // The second argument is the index of the class, the third switches it on or off. The word goes
  // 0 | 6 = 6, then 6 | 1 = 7, then 7 without 6 = 1.
  EXPECT_EQ(kivLoggerSetLogging(1001, 1, 1), 0);
  EXPECT_EQ(flags, 6);
  EXPECT_EQ(kivLoggerSetLogging(1001, 0, 1), 0);
  EXPECT_EQ(flags, 7);
  EXPECT_EQ(kivLoggerSetLogging(1001, 1, 0), 0);
  EXPECT_EQ(flags, 1);
  // A stale tag or class changes nothing.
  EXPECT_EQ(kivLoggerSetLogging(1002, 0, 1), -1);
  EXPECT_EQ(kivLoggerSetLogging(1001, 2, 1), -1);
  EXPECT_EQ(flags, 1);

  // Null names and arrays.
  KivLoggerRegistrationData unnamed[] = {{nullptr, 8}};
  long other = 5;
  KivLogger::registerService(1003, unnamed, 1, &other);
  // A null array is taken as no classes whatever the count says, and a service may have no flag
  // word.
  KivLogger::registerService(1004, nullptr, 3, nullptr);
  rows = kivLoggerServiceRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].classes[0].first, "");
  EXPECT_TRUE(rows[2].classes.empty());
  EXPECT_EQ(other, 0);
}

// The table holds 256 services. The 257th, tag 2256, is not entered, yet its flag word is still
// cleared from -1 to 0, so the service does not read it as every class switched on.
TEST_F(LoggerWindow, AFullTableAddsNothing) {
  std::vector<long> flags(257, -1);
  KivLoggerRegistrationData one[] = {{"C", 1}};
  for (long i = 0; i < 257; ++i) KivLogger::registerService(2000 + i, one, 1, &flags[i]);
  EXPECT_EQ(kivLoggerServiceRows().size(), 256u);
  EXPECT_EQ(flags[256], 0);
  EXPECT_EQ(kivLoggerSetLogging(2256, 0, 1), -1);
  EXPECT_EQ(flags[256], 0);
}

TEST_F(LoggerWindow, ThirtyTwoThreadsRegisterAtOnce) {
  std::vector<long> flags(32, -1);
  // Holds the threads back until all are started, so that their registrations overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (long i = 0; i < 32; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      KivLoggerRegistrationData one[] = {{"C", 1}};
      KivLogger::registerService(3000 + i, one, 1, &flags[i]);
    });
  go.store(true);
  for (std::thread &t : threads) t.join();
  std::vector<KivLoggerServiceRow> rows = kivLoggerServiceRows();
  ASSERT_EQ(rows.size(), 32u);
  // The order of the rows depends on the threads, so each service is found by its tag and not by
  // its place.
  std::vector<bool> seen(32, false);
  for (KivLoggerServiceRow const &r : rows) seen[r.tag - 3000] = true;
  for (long i = 0; i < 32; ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST_F(LoggerWindow, AnUnregisteredServiceIsNeverWritten) {
  // The word lives on the heap so that it can really go away: a write after unregisterService
  // would hit freed memory.
  long *flags = new long(-1);
  KivLoggerRegistrationData one[] = {{"C", 1}};
  KivLogger::registerService(4000, one, 1, flags);
  KivLogger::unregisterService(4000);
  delete flags;  // its library went
  EXPECT_EQ(kivLoggerSetLogging(4000, 0, 1), -1);
  EXPECT_TRUE(kivLoggerServiceRows().empty());
}

// The service is not unregistered, so only the destroy can have emptied the table. The second init
// gives TearDown's destroy its partner.
TEST_F(LoggerWindow, TheTableEndsWithTheLastDestroy) {
  KivLoggerRegistrationData one[] = {{"C", 1}};
  long flags = 0;
  KivLogger::registerService(5000, one, 1, &flags);
  Kiv::destroy();
  Kiv::init(0, 1);
  EXPECT_TRUE(kivLoggerServiceRows().empty());
}

TEST_F(LoggerWindow, ShowWindow) {
  EXPECT_EQ(kivLoggerShown(), 1);
  KivLogger::showWindow(0);
  EXPECT_EQ(kivLoggerShown(), 0);
  KivLogger::showWindow(1);
  EXPECT_EQ(kivLoggerShown(), 1);
}

// With 0x41 the window starts hidden, while plain 1 in the fixture starts it shown. showWindow
// brings it up in both.
TEST(LoggerWindowHidden, ShownOnlyAfterShowWindow) {
  Kiv::init(0, 0x41);
  EXPECT_EQ(kivLoggerShown(), 0);
  KivLogger::showWindow(1);
  EXPECT_EQ(kivLoggerShown(), 1);
  Kiv::destroy();
  gKivLoggerMode = 0;
}

// Looks the element up again after each removal until none is found, so several of the same name
// all go.
void removeSettings() {
  KivConfiguration configuration = KivProcess::getConfiguration();
  for (KivDOMElement old = configuration.get(KivString("Settings")); old.getRealObj() != nullptr;
       old = configuration.get(KivString("Settings")))
    configuration.removeChild(old);
}

// The configuration's "Settings", made afresh.
KivDOMElement freshSettings() {
  KivConfiguration configuration = KivProcess::getConfiguration();
  removeSettings();
  return KivDOMElement(configuration.set(KivString("Settings")));
}

// -999 stands for a missing child and differs from every value the tests expect.
long integerChild(KivDOMElement const &e, char const *name) {
  KivDOMElement c = e.get(KivString(name));
  return c.getRealObj() != nullptr ? c.getInteger() : -999;
}

TEST_F(LoggerWindow, PlacementRoundTrips) {
  KivDOMElement settings = freshSettings();
  settings.set(KivString("Left"), 5L);
  settings.set(KivString("Top"), 6L);
  settings.set(KivString("Width"), 7L);
  settings.set(KivString("Height"), 8L);
  // The states are marks: an element that is present counts as set and needs no value.
  KivDOMElement state(settings.set(KivString("State")));
  state.set(KivString("Maximized"));
  state.set(KivString("Pinned"));
  // Called by hand, because the library was already started in SetUp, before these settings
  // existed.
  KivLogger::notifyKivInit();
  KivLoggerPlacement p = kivLoggerGetPlacement();
  EXPECT_EQ(p.left, 5);
  EXPECT_EQ(p.top, 6);
  EXPECT_EQ(p.width, 7);
  EXPECT_EQ(p.height, 8);
  EXPECT_TRUE(p.maximized);
  EXPECT_FALSE(p.minimized);
  EXPECT_EQ(kivLoggerPinned(), 1);

  freshSettings();  // written back from the kept values
  // Writes the kept placement into the emptied element, so the values found below cannot be left
  // over from the first one.
  KivLogger::notifyKivDestroy();
  KivDOMElement back = KivProcess::getConfiguration().get(KivString("Settings"));
  ASSERT_NE(back.getRealObj(), nullptr);
  EXPECT_EQ(integerChild(back, "Left"), 5);
  EXPECT_EQ(integerChild(back, "Top"), 6);
  EXPECT_EQ(integerChild(back, "Width"), 7);
  EXPECT_EQ(integerChild(back, "Height"), 8);
  KivDOMElement backState = back.get(KivString("State"));
  ASSERT_NE(backState.getRealObj(), nullptr);
  EXPECT_NE(backState.get(KivString("Maximized")).getRealObj(), nullptr);
  EXPECT_NE(backState.get(KivString("Pinned")).getRealObj(), nullptr);
  // A state that is not set is left out, not written with a false value.
  EXPECT_EQ(backState.get(KivString("Minimized")).getRealObj(), nullptr);
}

// Height is missing, so the three values that are present are dropped too: the placement is taken
// whole or replaced by 10, 10, 640, 160.
TEST_F(LoggerWindow, PlacementWithAValueMissingIsTheDefault) {
  KivDOMElement settings = freshSettings();
  settings.set(KivString("Left"), 5L);
  settings.set(KivString("Top"), 6L);
  settings.set(KivString("Width"), 7L);
  KivLogger::notifyKivInit();
  KivLoggerPlacement p = kivLoggerGetPlacement();
  EXPECT_EQ(p.left, 10);
  EXPECT_EQ(p.top, 10);
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 160);
  EXPECT_FALSE(p.maximized || p.minimized);
}

TEST_F(LoggerWindow, NoSettingsOneIsMade) {
  KivConfiguration configuration = KivProcess::getConfiguration();
  removeSettings();
  ASSERT_EQ(configuration.get(KivString("Settings")).getRealObj(), nullptr);
  KivLogger::notifyKivInit();
  KivLogger::notifyKivDestroy();
  KivDOMElement made = configuration.get(KivString("Settings"));
  ASSERT_NE(made.getRealObj(), nullptr);
  EXPECT_EQ(integerChild(made, "Width"), 640);
  // State is written even when no mark stands in it.
  EXPECT_NE(made.get(KivString("State")).getRealObj(), nullptr);
}

// A datagram socket bound in a temporary folder, named by KIV_TRACE_SOCKET.
class Trace : public ::testing::Test {
 protected:
  // The socket must be bound and the variable set before a test calls Kiv::init, so the tests here
  // start the library themselves.
  void SetUp() override {
    dir_ = makeTempDir(::testing::TempDir().c_str(), "trace");
    path_ = dir_ + "/trace.sock";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd_, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
    ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    setenv("KIV_TRACE_SOCKET", path_.c_str(), 1);
  }
  // fd_ may be -1 after a failed set-up. The socket's file goes before the folder, because rmdir
  // removes only empty folders.
  void TearDown() override {
    unsetenv("KIV_TRACE_SOCKET");
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
    rmdir(dir_.c_str());
    gKivLoggerMode = 0;
  }
  // The datagrams already queued (a local datagram is queued when sendto returns).
  std::vector<std::string> queued() {
    // MSG_DONTWAIT makes recv fail once the queue is empty, which ends the loop. Each call empties
    // the queue.
    std::vector<std::string> out;
    char buffer[65536];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0) out.emplace_back(buffer, n);
    return out;
  }
  std::string dir_;
  std::string path_;
  int fd_ = -1;
  LogCapture capture_;
};

TEST_F(Trace, EachLineOneDatagram) {
  Kiv::init(0, 8);
  // Throws away whatever was sent while the library started, so the count of 3 below covers just
  // the test's lines.
  queued();
  KivLogger::logDebugString("a%b");
  std::string const longText(9000, 'l');
  kivLogLine(KIV_LOG_DEBUG, longText.c_str());
  kivLogLine(KIV_LOG_INFO, "two\nlines\x01");
  // Read before Kiv::destroy, so that lines of the shutdown are not counted.
  std::vector<std::string> got = queued();
  Kiv::destroy();
  ASSERT_EQ(got.size(), 3u);
  // The form is that of syslog: 15 is facility 1 times 8 plus severity 7, and a day below 10 is
  // padded with a blank. The percent sign in a%b must arrive untouched.
  std::regex form("<15>[A-Z][a-z]{2} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d kiv\\[" +
                  std::to_string(getpid()) + "\\]: a%b");
  EXPECT_TRUE(std::regex_match(got[0], form)) << got[0];
  // The colons of the time are followed by digits, so the first colon with a blank ends the
  // header.
  size_t at = got[1].find(": ") + 2;
  EXPECT_EQ(got[1].substr(at), std::string(8000, 'l') + "...[cut]");
  // A line feed gets a tab after it, and the control byte 1 is written as the four characters
  // \x01.
  EXPECT_EQ(got[2].substr(got[2].find(": ") + 2), "two\n\tlines\\x01");
}

// 9 is the trace bit 8 with the window bit 1, and 12 is 8 with the console bit 4. Either one stops
// the datagrams.
TEST_F(Trace, WindowOrConsoleBitSendsNothing) {
  for (uint32_t mode : {9u, 12u}) {
    SCOPED_TRACE(mode);
    Kiv::init(0, mode);
    KivLogger::logDebugString("not traced");
    Kiv::destroy();
    EXPECT_TRUE(queued().empty());
  }
}

TEST_F(Trace, AnUnboundTargetDropsTheLine) {
  close(fd_);
  // Keeps TearDown from closing the same descriptor twice should the new socket below fail.
  fd_ = -1;
  unlink(path_.c_str());
  Kiv::init(0, 8);
  KivLogger::logDebugString("nowhere");
  Kiv::destroy();
  // A new socket at the path receives nothing of the earlier line.
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
  ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  // The line was dropped when it could not be sent; it is not kept for a later receiver.
  EXPECT_TRUE(queued().empty());
}

}  // namespace
