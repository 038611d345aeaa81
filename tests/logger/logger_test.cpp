// The record writer and KivLogger: record form, escaping, threshold, output
// to standard error or a file, whole records, start-up counting.
#include <KivLogger.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "logger/KivLoggerState.h"
#include "support/LogCapture.h"
#include "support/TempFiles.h"

namespace {

// Standard error on a pipe, no capture; the mode word, threshold and output
// restored afterwards.
class LoggerOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // The tests write first and read afterwards on the same thread. A full pipe would block the
    // writer for good, so the pipe is made 1 MiB, enough for the records of close to 64 KiB.
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    // The write end stays open during the test, so a blocking read would never see an end.
    // Non-blocking, it fails once the pipe is empty, and drain stops there.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    savedStderr_ = dup(2);
    ASSERT_EQ(dup2(fds_[1], 2), 2);
    savedMode_ = gKivLoggerMode;
    gKivLoggerMode = 4;
    // 99 is not a level: it drops a set threshold and lets the mode word decide, which under mode
    // 4 means info.
    kivLogSetLevel(99);
  }
  void TearDown() override {
    kivLogSetFile(nullptr);
    kivLogSetLevel(99);
    gKivLoggerMode = savedMode_;
    // Puts the real standard error back and at the same time closes the copy of the pipe's write
    // end held by descriptor 2.
    dup2(savedStderr_, 2);
    close(savedStderr_);
    close(fds_[1]);
    // The test of a reader that left closes this end itself and stores -1; closing the old number
    // again could hit an unrelated descriptor.
    if (fds_[0] >= 0) close(fds_[0]);
  }
  // What reached standard error so far.
  std::string drain() {
    // Reading consumes the records, so each call returns what was written since the last one.
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  // The text after "<level>: " of a single record, without its line feed;
  // fails the test when the output is not exactly one record.
  std::string onlyRecord(char const *level) {
    std::string out = drain();
    std::string marker = std::string("] ") + level + ": ";
    size_t at = out.find(marker);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_FALSE(out.empty());
    // Stops here because the arithmetic below would be meaningless with npos.
    if (at == std::string::npos || out.empty()) return "";
    EXPECT_EQ(out.back(), '\n');
    // The last - 1 drops the line feed. For "kiv[1:1] info: hi\n" the marker is at 7 and 8 long,
    // so the text starts at 15 and has 18 - 7 - 8 - 1 = 2 characters. A second record would remain
    // in the result and fail the caller's comparison.
    return out.substr(at + marker.size(), out.size() - at - marker.size() - 1);
  }
  int fds_[2] = {-1, -1};
  int savedStderr_ = -1;
  uint32_t savedMode_ = 0;
};

TEST_F(LoggerOutput, RecordCarriesTimeProcessThreadAndLevel) {
  // The percent sign must come out unchanged, which shows that the text is not used as a format.
  KivLogger::logDebugString("a%b");
  std::string out = drain();
  std::string ids = "kiv\\[" + std::to_string(getpid()) + ":" + std::to_string(gettid()) + "\\]";
  EXPECT_TRUE(std::regex_match(
      out,
      std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} " + ids + " info: a%b\n")))
      << out;
}

TEST_F(LoggerOutput, ModeWithoutConsoleShowsErrorsAndWarningsOnly) {
  // 0x82 lacks the bit 4 that the fixture sets, and the default threshold falls from info to
  // warning.
  gKivLoggerMode = 0x82;
  KivLogger::logDebugString("hidden");
  kivLogLine(KIV_LOG_WARNING, "shown");
  EXPECT_EQ(onlyRecord("warning"), "shown");
  // One call gives two records, the message first and the general notice after it; the positions
  // found below check that order.
  KivLogger::logError(1, "bad", nullptr, 0, nullptr);
  std::string out = drain();
  size_t first = out.find("error: bad\n");
  size_t second = out.find("error: ## KIV Detected a Programatic Error ##\n");
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(second, std::string::npos) << out;
  EXPECT_LT(first, second);
}

TEST_F(LoggerOutput, SetLevelOverridesTheMode) {
  KivLogger::setLevel(3);
  kivLogLine(KIV_LOG_DEBUG, "detail");
  EXPECT_EQ(onlyRecord("debug"), "detail");
  // -1 silences errors too.
  KivLogger::setLevel(-1);
  KivLogger::logError(0, "silent", nullptr, 0, nullptr);
  EXPECT_EQ(drain(), "");
  KivLogger::setLevel(7);  // back to the mode's default: info
  kivLogLine(KIV_LOG_DEBUG, "detail");
  KivLogger::logDebugString("again");
  // Finding a single record also shows that the debug line before it was held back.
  EXPECT_EQ(onlyRecord("info"), "again");
}

TEST_F(LoggerOutput, TextIsEscapedSoThatNoRecordCanBeForged) {
  struct Case {
    std::string text;
    std::string written;
  };
  // A line feed inside the text is followed by a tab, so a continued line cannot begin like a
  // record. One line end at the very end is removed, and CRLF counts as a line feed. Other control
  // bytes except tab become \xHH, while UTF-8 passes unchanged. Thus "\n\n" loses its last feed
  // and the remaining one becomes "\n\t".
  Case const cases[] = {
      {"a\nb\x1b", "a\n\tb\\x1b"},
      {"line\n", "line"},
      {"line\r\n", "line"},
      {"one\r\ntwo", "one\n\ttwo"},
      {"cr\ronly", "cr\\x0donly"},
      {"tab\tdel\x7f", "tab\tdel\\x7f"},
      {"\n\n", "\n\t"},
      {"x\n2026-12-29 00:00:00.000 kiv[1:1] error: forged",
       "x\n\t2026-12-29 00:00:00.000 kiv[1:1] error: forged"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (Case const &c : cases) {
    KivLogger::logDebugString(c.text.c_str());
    EXPECT_EQ(onlyRecord("info"), c.written) << c.text;
  }
}

TEST_F(LoggerOutput, LongTextIsCutAt64KiB) {
  std::string text(100000, 'x');
  // Lies beyond the cut, so it must not show up in the output; the one line feed expected below is
  // the record's own end.
  text[70000] = '\n';
  KivLogger::logDebugString(text.c_str());
  std::string out = drain();
  // The limit covers the whole record, including its head and the cut mark, not just the text.
  EXPECT_LE(out.size(), 64u * 1024);
  EXPECT_GT(out.size(), 60u * 1024);
  EXPECT_EQ(out.substr(out.size() - 9), "...[cut]\n");
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  // Under the limit nothing is cut.
  std::string fits(60000, 'y');
  KivLogger::logDebugString(fits.c_str());
  EXPECT_EQ(onlyRecord("info"), fits);
}

TEST_F(LoggerOutput, ReaderThatLeftDropsRecordsAndTheProcessLives) {
  // With no reader left, a write fails and raises SIGPIPE, whose default action ends the process.
  close(fds_[0]);
  fds_[0] = -1;
  KivLogger::logDebugString("nobody reads this");
  KivLogger::logError(0, "nor this", nullptr, 0, nullptr);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // Blocking the signal during the write would not be enough: it would stay pending and strike
  // later, so it must be gone as well.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST_F(LoggerOutput, LogFileTakesTheRecordsAndCanBeReopened) {
  std::string dir = makeTempDir("/tmp", "logfile");
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/kiv.log";
  ASSERT_EQ(KivLogger::setLogFile(path.c_str()), 0);
  KivLogger::logDebugString("to the file");
  EXPECT_EQ(drain(), "");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Rotation: the old file moves away, a second call opens a new one.
  std::string rotated = dir + "/kiv.log.1";
  // The rename moves a file that is still open, and an open descriptor follows the file rather
  // than the name. New records reach the old path again only after the second setLogFile call.
  ASSERT_EQ(rename(path.c_str(), rotated.c_str()), 0);
  ASSERT_EQ(KivLogger::setLogFile(path.c_str()), 0);
  KivLogger::logDebugString("after rotation");
  EXPECT_NE(readWholeFile(rotated).find("info: to the file\n"), std::string::npos);
  EXPECT_EQ(readWholeFile(path).find("to the file"), std::string::npos);
  EXPECT_NE(readWholeFile(path).find("info: after rotation\n"), std::string::npos);
  // Null returns to standard error; the file keeps what it had.
  ASSERT_EQ(KivLogger::setLogFile(nullptr), 0);
  KivLogger::logDebugString("back");
  EXPECT_EQ(onlyRecord("info"), "back");
  unlink(rotated.c_str());
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST_F(LoggerOutput, FailingLogFileGivesOneErrorAndKeepsTheOutput) {
  std::string dir = makeTempDir("/tmp", "logfail");
  ASSERT_FALSE(dir.empty());
  std::string target = dir + "/target";
  std::string link = dir + "/link";
  writeWholeFile(target, "");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // One path has no directory; the other is a symbolic link to a file that exists, so it would
  // open if links were followed.
  for (std::string const &bad : {dir + "/missing/kiv.log", link}) {
    EXPECT_NE(KivLogger::setLogFile(bad.c_str()), 0) << bad;
    std::string error = onlyRecord("error");
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    KivLogger::logDebugString("still here");
    EXPECT_EQ(onlyRecord("info"), "still here");
  }
  // Still empty, so nothing was written through the link.
  EXPECT_EQ(readWholeFile(target), "");
  unlink(link.c_str());
  unlink(target.c_str());
  rmdir(dir.c_str());
}

TEST_F(LoggerOutput, CaptureTakesEveryLevelBeforeTheThreshold) {
  // With output off, whatever the capture holds must have been taken ahead of the threshold. It is
  // also the raw text, before escaping and with its final line feed.
  KivLogger::setLevel(-1);
  {
    LogCapture log;
    kivLogLine(KIV_LOG_DEBUG, "raw\ntext\n");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "raw\ntext\n");
  }
  EXPECT_EQ(drain(), "");
}

TEST(LoggerLevels, NamesAndDigitsParse) {
  struct Case {
    char const *text;
    int result;
    int level;
  };
  // Names match in either case but must be whole, and a digit must be a single one from 0 to 3.
  // "off" succeeds with level -1, so failure shows in the result and not in the level; the level
  // column means nothing in rows with result -1.
  Case const cases[] = {{"error", 0, 0}, {"WARNING", 0, 1}, {"info", 0, 2},   {"Debug", 0, 3},
                        {"off", 0, -1},  {"0", 0, 0},       {"3", 0, 3},      {"4", -1, 0},
                        {"", -1, 0},     {"inf", -1, 0},    {"infos", -1, 0}, {"12", -1, 0}};
  for (Case const &c : cases) {
    int level = 42;
    EXPECT_EQ(kivLogParseLevel(c.text, &level), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(level, c.level) << c.text;
    }
  }
  EXPECT_EQ(kivLogParseLevel(nullptr, nullptr), -1);
}

class LoggerStartup : public ::testing::Test {
 protected:
  // The logger keeps its state in a process-wide slot, so the globals must exist before the first
  // init and go after the last destroy.
  void SetUp() override { KivGlobalsInit(); }
  void TearDown() override { KivGlobalsDestroy(); }
};

TEST_F(LoggerStartup, InitsAreCountedAndTheLastDestroyFreesTheState) {
  LogCapture log;
  KivLogger::init();
  KivLogger::init();
  EXPECT_TRUE(log.contains("Initializating KivLogger, invocation #1, for current process"));
  EXPECT_TRUE(log.contains("Initializating KivLogger, invocation #2, for current process"));
  EXPECT_EQ(kivLoggerAutoClose(), 1);
  // Moves the setting off its default of 1, so that reading 1 again after the later init proves
  // the state is new.
  KivLogger::setAutoClose(0);
  EXPECT_EQ(kivLoggerAutoClose(), 0);
  KivLogger::destroy();
  EXPECT_FALSE(log.contains("Destroying KivLogger"));
  KivLogger::destroy();
  EXPECT_EQ(log.count("Destroying KivLogger"), 1);
  // The slot is back to 0, so the last destroy leaves no stale pointer for a later init to find.
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotLoggerState), 0u);
  log.clear();
  KivLogger::destroy();
  EXPECT_EQ(log.count("KivLogger: destroy without a matching init"), 1);
  // A later init starts from invocation 1 with a new state.
  KivLogger::init();
  EXPECT_TRUE(log.contains("invocation #1,"));
  EXPECT_EQ(kivLoggerAutoClose(), 1);
  KivLogger::destroy();
}

TEST_F(LoggerStartup, FirstInitReadsTheEnvironment) {
  std::string dir = makeTempDir("/tmp", "logenv");
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/env.log";
  uint32_t savedMode = gKivLoggerMode;
  gKivLoggerMode = 0;
  kivLogSetLevel(99);
  setenv("KIV_LOG_LEVEL", "debug", 1);
  setenv("KIV_LOG_FILE", path.c_str(), 1);
  KivLogger::init();
  // The variables are removed right after init, yet level and file stay in force: they were read
  // once and are not looked up again for each record.
  unsetenv("KIV_LOG_LEVEL");
  unsetenv("KIV_LOG_FILE");
  EXPECT_EQ(kivLogThreshold(), KIV_LOG_DEBUG);
  kivLogLine(KIV_LOG_DEBUG, "from the environment");
  KivLogger::destroy();
  kivLogLine(KIV_LOG_DEBUG, "after the last destroy");
  std::string written = readWholeFile(path);
  EXPECT_NE(written.find("debug: from the environment\n"), std::string::npos) << written;
  EXPECT_NE(written.find("after the last destroy"), std::string::npos) << "the file outlives it";
  // The next first init reads again: no level, the mode word's default.
  KivLogger::init();
  // The earlier debug level is gone, and mode 0 has warning as its default.
  EXPECT_EQ(kivLogThreshold(), KIV_LOG_WARNING);
  setenv("KIV_LOG_LEVEL", "loud", 1);
  // Needed before the next init, because just the first init of a series reads the environment.
  KivLogger::destroy();
  {
    LogCapture log;
    KivLogger::init();
    EXPECT_TRUE(log.contains("KIV_LOG_LEVEL \"loud\" is no log level"));
  }
  unsetenv("KIV_LOG_LEVEL");
  KivLogger::destroy();
  // The file output survives destroy, as shown above, so it must be dropped by hand before the
  // file is removed.
  kivLogSetFile(nullptr);
  gKivLoggerMode = savedMode;
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
