// The start-up options: the words that the configuration file's "MemoryManager", "Logger",
// "Debugger" and "General" sections set, read before anything of the library has started.
#include <KivNative.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/KivInstanceHooks.h"
#include "core/KivLogSink.h"
#include "memory/KivMemoryOptions.h"
#include "services/KivStartupOptions.h"
#include "support/LogCapture.h"
#include "support/TempFiles.h"

namespace {

// Each test writes a configuration text into a temporary folder, lets kivReadStartupOptions read
// it and compares what it left behind. The logger mode, memory words and name table switch are
// process-wide, while the affinity mask comes back through a pointer. The read helper joins the
// two steps and returns the mask, so tests look up the other results themselves. Because several
// texts are read within one test, a read must replace what the previous one set, not add to it.
class StartupOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("/tmp", "options");
    ASSERT_FALSE(dir.empty());
    // Each read overwrites this global, so the value from before the test is kept here for
    // TearDown to put back.
    savedMode = gKivLoggerMode;
  }
  void TearDown() override {
    kivMemClearOptions();
    kivInstanceSetNameTable(false);
    gKivLoggerMode = savedMode;
    std::filesystem::remove_all(dir);
  }
  // Writes the configuration text and reads the options from it.
  uint64_t read(std::string const &xml, long callersMode = 0) {
    std::string const name = dir + "/host.xml";
    writeWholeFile(name, xml);
    // A start value that no case expects: if the reader left the mask alone, the test for "<C/>",
    // which wants 0, would fail.
    uint64_t mask = 12345;
    kivReadStartupOptions(0, callersMode, &mask, name.c_str());
    return mask;
  }
  std::string dir;
  uint32_t savedMode = 0;
};

// The caller's mode counts where the section yields no word: "<C/>" gives 4 for a caller's 4, and
// 130 for 0. Words found replace it. They add up: KivGUI gives 1, KivConsole 4, both together 5,
// and NoBlock raises that by 128 to 133.
struct LoggerCase {
  char const *xml;
  long callersMode;
  uint32_t mode;
};

TEST_F(StartupOptions, LoggerModeWord) {
  LoggerCase const cases[] = {
      {"<C/>", 0, 130},
      {"<C/>", 4, 4},
      {"<C><Logger><NoBlock/></Logger></C>", 0, 130},
      {"<C><Logger><KivEvent/></Logger></C>", 0, 146},
      {"<C><Logger><KivGUI/><KivConsole/></Logger></C>", 0, 5},
      {"<C><Logger><KivGUI/><KivConsole/><NoBlock/></Logger></C>", 0, 133},
      {"<C><Logger><KivNone/><KivDebugger/></Logger></C>", 4, 34},
      {"<C><Logger/></C>", 4, 4},
      {"<C><Logger>\n  </Logger></C>", 0, 130},
      // Found two levels deep inside elements that are no section.
      {"<C><A><B><Logger><KivConsole/></Logger></B></A></C>", 0, 4},
      // Words match as substrings, case-sensitively.
      {"<C><Logger><MyKivGUIx/></Logger></C>", 0, 1},
      {"<C><Logger><kivgui/></Logger></C>", 0, 130},
      // "Logger" inside "Logger" ends the section at its own end tag.
      {"<C><Logger><Logger/><KivConsole/></Logger></C>", 0, 130},
  };
  for (LoggerCase const &c : cases) {
    read(c.xml, c.callersMode);
    EXPECT_EQ(gKivLoggerMode, c.mode) << c.xml << " with " << c.callersMode;
  }
}

// The last four fields are the expected words, one for each selector. "Diagnostics" inside one
// selector leaves the other three at 0.
struct MemoryCase {
  char const *xml;
  uint32_t qd, cpp, kivAlloc, kiv;
};

TEST_F(StartupOptions, MemoryWords) {
  MemoryCase const cases[] = {
      {"<C><MemoryManager><QDAlloc><Diagnostics><Count/><Check/></Diagnostics></QDAlloc>"
       "</MemoryManager></C>",
       0x101, 0, 0, 0},
      {"<C><MemoryManager><QDAlloc><Diagnostics/></QDAlloc></MemoryManager></C>", 0, 0, 0, 0},
      {"<C><MemoryManager><CPPAlloc><Diagnostics><Sizes/><Stack/></Diagnostics></CPPAlloc>"
       "<KIVAlloc><Diagnostics><Shift/></Diagnostics></KIVAlloc></MemoryManager></C>",
       0, 0x0a, 0x10, 0},
      {"<C><MemoryManager><KIV><Diagnostics><InstanceCount/></Diagnostics></KIV>"
       "</MemoryManager></C>",
       0, 0, 0, 1},
      // "InstanceCount" in a heap's list also holds "Count".
      {"<C><MemoryManager><QDAlloc><Diagnostics><InstanceCount/></Diagnostics></QDAlloc>"
       "</MemoryManager></C>",
       1, 0, 0, 0},
      // Without a selector "Diagnostics" is ignored; the allocator choice changes nothing.
      {"<C><MemoryManager><Diagnostics><Count/></Diagnostics><Allocator><External>"
       "<ModuleName>m.so</ModuleName><InitializeFunctionName>f</InitializeFunctionName>"
       "</External></Allocator></MemoryManager></C>",
       0, 0, 0, 0},
  };
  for (MemoryCase const &c : cases) {
    // The options are not cleared between cases. The first case leaves 0x101 for QDAlloc and the
    // second expects 0, so the read itself has to reset the words.
    read(c.xml);
    EXPECT_EQ(kivMemOption(KIV_MEM_OPTION_QDALLOC), c.qd) << c.xml;
    EXPECT_EQ(kivMemOption(KIV_MEM_OPTION_CPPALLOC), c.cpp) << c.xml;
    EXPECT_EQ(kivMemOption(KIV_MEM_OPTION_KIVALLOC), c.kivAlloc) << c.xml;
    EXPECT_EQ(kivMemOption(KIV_MEM_OPTION_KIV), c.kiv) << c.xml;
  }
}

TEST_F(StartupOptions, NameTableAndCounters) {
  // Values other than 0, so that the zeros expected below can only come from the read.
  gKivMallocCount = 7;
  gKivTotalFreeSize = 9;
  read("<C><Debugger><NameTable/></Debugger></C>");
  EXPECT_TRUE(kivInstanceNameTableOn());
  EXPECT_EQ(gKivMallocCount, 0u);
  EXPECT_EQ(gKivTotalFreeSize, 0u);
  // A "Debugger" section without the word turns the table off again after the read above turned it
  // on.
  read("<C><Debugger><Other/></Debugger></C>");
  EXPECT_FALSE(kivInstanceNameTableOn());
}

TEST_F(StartupOptions, AffinityMask) {
  // Leading white space and a sign are accepted, and reading stops at the first character that is
  // no digit, so "+5x" gives 5. "-1" wraps round to all bits set. The largest 64-bit number is
  // kept, but one more gives 0 instead of being held at the maximum.
  struct {
    char const *text;
    uint64_t mask;
  } const cases[] = {
      {"3", 3},
      {"\n    3\n  ", 3},
      {"+5x", 5},
      {"-1", UINT64_MAX},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", 0},
      {"abc", 0},
      {"", 0},
  };
  for (auto const &c : cases) {
    std::string const xml =
        std::string("<C><General><Processes>") + c.text + "</Processes></General></C>";
    EXPECT_EQ(read(xml), c.mask) << c.text;
  }
  EXPECT_EQ(read("<C/>"), 0u);
}

TEST_F(StartupOptions, NoFileGivesDefaults) {
  // Sets mode 4 and the name table first, so the defaults checked below must have replaced them.
  read("<C><Logger><KivConsole/></Logger><Debugger><NameTable/></Debugger></C>");
  uint64_t mask = 12345;
  std::string const missing = dir + "/missing/host";
  kivReadStartupOptions(0, 0, &mask, missing.c_str());
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(gKivLoggerMode, 130u);
  EXPECT_FALSE(kivInstanceNameTableOn());
  // A null mask pointer is allowed, and the caller's mode still applies without a file.
  kivReadStartupOptions(0, 4, nullptr, missing.c_str());
  EXPECT_EQ(gKivLoggerMode, 4u);
}

TEST_F(StartupOptions, MalformedFileKeepsWordsReadBeforeTheFault) {
  LogCapture log;
  // The words take effect as their sections are read, so the wrong end tag at the very end costs
  // none of them.
  uint64_t const mask = read(
      "<C><General><Processes>6</Processes></General><Logger><KivConsole/></Logger><Debugger>"
      "<NameTable/></Oops>");
  EXPECT_EQ(mask, 6u);
  EXPECT_EQ(gKivLoggerMode, 4u);
  EXPECT_TRUE(kivInstanceNameTableOn());
  EXPECT_TRUE(log.contains("XML Parser Error"));
}

TEST_F(StartupOptions, LongWordsAreCutNotOverrun) {
  std::string many = "<C><Logger>";
  // The 400 names come to 3490 characters, and none contains a logger word, so the mode stays at
  // its default.
  for (int i = 0; i < 400; ++i) many += "<Filler" + std::to_string(i) + "/>";
  many += "<KivConsole/></Logger><General><Processes>" + std::string(100, '1') +
          "</Processes></General></C>";
  uint64_t const mask = read(many);
  // The logger words fill their buffer before "KivConsole" comes; the affinity text is cut to
  // 63 digits, beyond 64 bits.
  EXPECT_EQ(gKivLoggerMode, 130u);
  EXPECT_EQ(mask, 0u);
}

}  // namespace
