/*
 * Checks that a thread's key is nonzero, stays the same within the thread and differs over 51
 * threads, and that a log capture collects lines written by other threads.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/KivThreadKey.h"
#include "support/LogCapture.h"

TEST(ThreadKey, IsStableWithinAThreadAndNeverReused) {
  uint64_t mine = kiv::threadKey();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(mine, kiv::threadKey());
  std::set<uint64_t> seen{mine};
  // Threads run one after another, so the platform reuses their ids; keys must not repeat.
  for (int i = 0; i < 50; ++i) {
    uint64_t key = 0;
    // The join ends each thread before the next starts and makes its key readable here.
    std::thread([&] { key = kiv::threadKey(); }).join();
    EXPECT_TRUE(seen.insert(key).second) << "key reused: " << key;
  }
}

TEST(LogSink, CaptureSeesLinesFromEveryThread) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([i] { kivLogf(1, "line from %d", i); });
  for (auto &t : threads) t.join();
  EXPECT_EQ(capture.count("line from"), 4);
  EXPECT_TRUE(capture.contains("line from 3"));
}
