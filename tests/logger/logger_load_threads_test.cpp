// Many threads logging long records into one file: every record arrives
// whole and in its thread's order, also while a child is forked.
#include <KivLogger.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/KivLogSink.h"
#include "support/TempFiles.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRecords = 10000;
constexpr int kChildRecords = 200;

// Record i of thread t into out (at least 3,100 bytes): "T<t> <i> " and a
// payload of 1 to 3,000 bytes whose length and letter follow from (t, i).
// The forked child's payloads stay below 1,500 bytes: it must not allocate
// (another thread may have held an allocator's lock at the fork), and the
// writer keeps such records on its stack.
void fillRecord(char *out, int t, int i) {
  size_t limit = t == kThreads ? 1500 : 3000;
  size_t length = 1 + (static_cast<size_t>(t) * 7919 + static_cast<size_t>(i) * 104729) % limit;
  int n = std::snprintf(out, 32, "T%d %d ", t, i);
  std::memset(out + n, 'a' + (t + i) % 26, length);
  out[n + length] = 0;
}

std::string recordText(int t, int i) {
  char buffer[3100];
  fillRecord(buffer, t, i);
  return buffer;
}

TEST(LoggerLoad, RecordsOfManyThreadsStayWholeAndInOrder) {
  std::string dir = makeTempDir("/tmp", "logload");
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/load.log";
  uint32_t savedMode = gKivLoggerMode;
  gKivLoggerMode = 4;
  ASSERT_EQ(KivLogger::setLogFile(path.c_str()), 0);

  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &started] {
      started.fetch_add(1);
      for (int i = 0; i < kRecords; ++i) KivLogger::logDebugString(recordText(t, i).c_str());
    });
  while (started.load() < kThreads) std::this_thread::yield();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char buffer[3100];
    for (int i = 0; i < kChildRecords; ++i) {
      fillRecord(buffer, kThreads, i);
      KivLogger::logDebugString(buffer);
    }
    _exit(0);
  }
  for (auto &th : threads) th.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  KivLogger::setLogFile(nullptr);
  gKivLoggerMode = savedMode;

  std::ifstream in(path);
  std::string line;
  std::vector<int> next(kThreads + 1, 0);
  long lines = 0, bad = 0;
  while (std::getline(in, line)) {
    ++lines;
    size_t at = line.find(" info: T");
    int t = -1, i = -1;
    if (at == std::string::npos || std::sscanf(line.c_str() + at + 8, "%d %d", &t, &i) != 2 ||
        t < 0 || t > kThreads || line.compare(at + 7, std::string::npos, recordText(t, i)) != 0 ||
        i != next[t]) {
      if (++bad < 5) ADD_FAILURE() << "line " << lines << ": " << line.substr(0, 120);
      continue;
    }
    ++next[t];
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(lines, static_cast<long>(kThreads) * kRecords + kChildRecords);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kRecords) << t;
  EXPECT_EQ(next[kThreads], kChildRecords);
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
