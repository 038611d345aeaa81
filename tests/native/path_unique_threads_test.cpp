// Unique names drawn by several threads at once for one folder: every
// thread gets its files, and no two names are the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "native/_KivIO.h"
#include "native/_KivIOPath.h"
#include "support/TempFiles.h"

namespace {

TEST(PathUniqueThreads, ConcurrentCallersAllGetDistinctFiles) {
  std::string dir = makeTempDir("/tmp", "unique");
  ASSERT_FALSE(dir.empty());
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        char folder[240];
        std::strcpy(folder, dir.c_str());
        _KivIOBuffer file{};
        char const *extension = (t % 2) ? "txt" : nullptr;
        if (_KivIOCreateUnique(folder, extension, 0x0E, &file, 0, 0, 512, _KivIOOpenCreate) != 0) {
          ++failures[t];
          continue;
        }
        _KivIOClose(&file);
        made[t].push_back(folder);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  std::set<std::string> all;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    all.insert(made[t].begin(), made[t].end());
  }
  EXPECT_EQ(all.size(), (size_t)(kThreads * kEach));
  size_t onDisk = 0;
  for (auto const &entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++onDisk;
  }
  EXPECT_EQ(onDisk, (size_t)(kThreads * kEach));
  std::filesystem::remove_all(dir);
}

}  // namespace
