// The native folder listing and the UTC modification time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "native/_KivIO.h"
#include "support/TempFiles.h"

namespace {

class IoDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("/tmp", "iodir");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(IoDirTest, ListsEveryEntryWithSizeAndAttributes) {
  writeWholeFile(dir_ + "/a.txt", "12345");
  std::filesystem::create_directory(dir_ + "/sub");
  KivIODir *dir = nullptr;
  ASSERT_EQ(kivIODirOpen(dir_.c_str(), &dir), KIV_IO_OK);
  ASSERT_NE(dir, nullptr);
  // Entries are keyed by name because a folder listing has no fixed order.
  std::map<std::string, KivIODirEntry> seen;
  KivIODirEntry entry;
  long code;
  while ((code = kivIODirNext(dir, &entry)) == KIV_IO_OK) seen[entry.name] = entry;
  EXPECT_EQ(code, KIV_IO_NO_MORE_FILES);
  // Asking again after the end gives the end code again.
  EXPECT_EQ(kivIODirNext(dir, &entry), KIV_IO_NO_MORE_FILES);
  EXPECT_EQ(kivIODirClose(dir), KIV_IO_OK);
  // The four are ".", "..", "a.txt" and "sub". This has to come before the lookups below, since
  // operator[] would add a missing name to the map.
  ASSERT_EQ(seen.size(), 4u);
  for (char const *folder : {".", "..", "sub"})
    EXPECT_EQ(seen[folder].attributes & KIV_IO_ATTRIBUTE_FOLDER, KIV_IO_ATTRIBUTE_FOLDER) << folder;
  EXPECT_EQ(seen["a.txt"].size, 5);
  EXPECT_EQ(seen["a.txt"].attributes, 0u);
}

TEST_F(IoDirTest, MissingFoldersAndBadArguments) {
  // Starts as a non-null pointer that is never followed, so the null check after the failed open
  // proves that the call cleared it.
  KivIODir *dir = reinterpret_cast<KivIODir *>(&dir_);
  EXPECT_EQ(kivIODirOpen((dir_ + "/missing").c_str(), &dir), KIV_IO_NOT_FOUND);
  EXPECT_EQ(dir, nullptr);
  EXPECT_EQ(kivIODirOpen("", &dir), KIV_IO_NOT_FOUND);
  writeWholeFile(dir_ + "/file", "x");
  EXPECT_NE(kivIODirOpen((dir_ + "/file").c_str(), &dir), KIV_IO_OK);
  EXPECT_EQ(kivIODirOpen(dir_.c_str(), nullptr), KIV_IO_ERROR);
  EXPECT_EQ(kivIODirNext(nullptr, nullptr), KIV_IO_ERROR);
  EXPECT_EQ(kivIODirClose(nullptr), KIV_IO_OK);
}

// Times outside the unsigned 32-bit range go to the nearest end: -5 becomes 0, and 5000000000
// becomes 4294967295.
TEST_F(IoDirTest, ModifiedIsUtcSecondsClamped) {
  std::string const name = dir_ + "/t";
  writeWholeFile(name, "t");
  struct Case {
    long long set;
    uint32_t expected;
  };
  for (Case c :
       {Case{1000000000, 1000000000u}, Case{0, 0u}, Case{-5, 0u}, Case{5000000000LL, UINT32_MAX}}) {
    // The first entry is the access time and the second the modification time.
    struct timespec times[2] = {{static_cast<time_t>(c.set), 0}, {static_cast<time_t>(c.set), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    // Starts at 7 so that an expected 0 shows the value was really written.
    uint32_t seconds = 7;
    EXPECT_EQ(kivIOGetModified(name.c_str(), &seconds), KIV_IO_OK);
    EXPECT_EQ(seconds, c.expected) << c.set;
  }
  uint32_t untouched = 7;
  EXPECT_EQ(kivIOGetModified((dir_ + "/missing").c_str(), &untouched), KIV_IO_NOT_FOUND);
  EXPECT_EQ(kivIOGetModified("", &untouched), KIV_IO_NOT_FOUND);
  EXPECT_EQ(untouched, 7u);
}

}  // namespace
