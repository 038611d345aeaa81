// The window side under threads: lines of many threads reach the ring
// whole and in order per thread while readers copy it, services register
// while their classes are switched, and the page streams meanwhile.
#include <Kiv.h>
#include <KivLogger.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/KivLogSink.h"
#include "logger/KivLoggerWindow.h"
#include "support/LogCapture.h"

namespace {

// Runs each test with the window bit set and puts the mode back to 0 afterwards, as it belongs to
// the whole process.
class LoggerWindowThreads : public ::testing::Test {
 protected:
  void SetUp() override { Kiv::init(0, 1); }
  void TearDown() override {
    Kiv::destroy();
    gKivLoggerMode = 0;
  }
  LogCapture capture_;
};

TEST_F(LoggerWindowThreads, LinesStayWholeAndInOrderPerThread) {
  constexpr int kThreads = 8;
  constexpr int kLines = 400;  // 9,600 rows: within the ring
  uint64_t from = kivLogRingCopy(0, 0, nullptr, nullptr);
  std::atomic<bool> done{false};
  // Copies rows without pause to collide with the writers. What it reads is not checked.
  std::thread reader([&] {
    std::vector<KivLogRow> rows;
    while (!done.load()) {
      rows.clear();
      kivLogRingCopy(0, 100, &rows, nullptr);
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // For t = 3 and i = 17 the line is w3 17, a line feed and 70 times d, which gives the rows
        // w3 17, 64 d and 6 d.
        std::string line = "w" + std::to_string(t) + " " + std::to_string(i) + "\n" +
                           std::string(70, static_cast<char>('a' + t));
        kivLogLine(KIV_LOG_INFO, line.c_str());
      }
    });
  for (std::thread &w : writers) w.join();
  // Must come before reader.join(), which would otherwise wait forever.
  done.store(true);
  reader.join();
  std::vector<KivLogRow> rows;
  kivLogRingCopy(from, kivLogRingMaxRows, &rows, nullptr);
  // Each line gives three rows in a row: its head, 64 letters, 6 letters.
  std::map<int, int> next;
  size_t seen = 0;
  for (size_t i = 0; i + 2 < rows.size(); ++i) {
    // The letters run from a to h, so a row that begins with w is the head of a line.
    if (rows[i].text[0] != 'w') continue;
    int t = std::stoi(rows[i].text.substr(1));
    int n = std::stoi(rows[i].text.substr(rows[i].text.find(' ') + 1));
    // A lost, doubled or reordered line of a thread breaks its count.
    EXPECT_EQ(n, next[t]) << t;
    next[t] = n + 1;
    char letter = static_cast<char>('a' + t);
    EXPECT_EQ(rows[i + 1].text, std::string(64, letter));
    EXPECT_EQ(rows[i + 2].text, std::string(6, letter));
    EXPECT_TRUE(rows[i + 2].hasColumns);
    ++seen;
  }
  // Catches lines missing at the end, which the loop would not notice.
  EXPECT_EQ(seen, static_cast<size_t>(kThreads * kLines));
}

TEST_F(LoggerWindowThreads, RegistrationWhileSwitching) {
  constexpr int kServices = 32;
  // Full size from the start, since the threads hand out addresses of its elements.
  std::vector<long> flags(kServices, -1);
  std::atomic<bool> done{false};
  std::thread switcher([&] {
    // Odd rounds switch the class on, even rounds off. Tags not registered yet are simply refused.
    for (int round = 0; !done.load(); ++round)
      for (long tag = 6000; tag < 6000 + kServices; ++tag) kivLoggerSetLogging(tag, 0, round & 1);
  });
  std::thread lister([&] {
    while (!done.load()) (void)kivLoggerServiceRows();
  });
  std::vector<std::thread> registrars;
  for (int i = 0; i < kServices; ++i)
    registrars.emplace_back([&, i] {
      KivLoggerRegistrationData one[] = {{"C", 2}};
      KivLogger::registerService(6000 + i, one, 1, &flags[i]);
    });
  for (std::thread &r : registrars) r.join();
  done.store(true);
  switcher.join();
  lister.join();
  EXPECT_EQ(kivLoggerServiceRows().size(), static_cast<size_t>(kServices));
  // Either value may be last, depending on the final round. Anything else, such as the initial -1,
  // means a lost or torn write.
  for (long f : flags) EXPECT_TRUE(f == 0 || f == 2) << f;
}

}  // namespace
