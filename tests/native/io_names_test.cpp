// Operations on file names: copy, rename, delete, folders, existence,
// attributes, last-modified time, last component, share paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "native/_KivDate.h"
#include "native/_KivIO.h"
#include "support/TempFiles.h"

namespace {

class IoNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("/tmp", "names");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    // Only the test across devices sets other_; it stays empty elsewhere.
    if (!other_.empty()) std::filesystem::remove_all(other_);
  }
  std::string path(std::string const &name) const { return dir_ + "/" + name; }
  static void put(std::string const &name, std::string const &content) {
    writeWholeFile(name, content);
  }
  static std::string get(std::string const &name) { return readWholeFile(name); }
  static bool exists(std::string const &name) { return std::filesystem::exists(name); }

  std::string dir_;
  std::string other_;
};

TEST_F(IoNamesTest, CopyReplacesTheDestinationAndKeepsPermissions) {
  std::string from = path("from"), to = path("to");
  put(from, std::string(200000, 'c'));
  // chmod is not subject to the umask, so the source has exactly this mode.
  chmod(from.c_str(), 0640);
  put(to, "a much longer old destination content that must go away entirely");
  EXPECT_EQ(_KivIOCopyFile(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(get(to), get(from));

  // The mode is checked on a destination that did not exist before, where the copy has to set it.
  std::string fresh = path("fresh");
  EXPECT_EQ(_KivIOCopyFile(from.c_str(), fresh.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  EXPECT_EQ(_KivIOCopyFile(path("missing").c_str(), fresh.c_str()), KIV_IO_OPEN_FAILED);
  // The failed copy from a missing source must leave the existing destination as it was.
  EXPECT_EQ(get(fresh), get(from));
  // A file copied onto itself would be emptied: refused.
  EXPECT_EQ(_KivIOCopyFile(from.c_str(), (dir_ + "/./from").c_str()), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(get(from).size(), 200000u);
  // A folder as source is refused, while a destination below a missing folder is reported as not
  // found.
  EXPECT_EQ(_KivIOCopyFile(dir_.c_str(), path("copy-of-dir").c_str()), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(_KivIOCopyFile(from.c_str(), path("no/such/folder").c_str()), KIV_IO_NOT_FOUND);
}

TEST_F(IoNamesTest, RenameNeverReplacesAnExistingTarget) {
  std::string a = path("a"), b = path("b"), c = path("c");
  put(a, "alpha");
  put(b, "beta");
  // The system's own rename would replace b without notice, so the call has to refuse an existing
  // target, and both files must keep their content.
  EXPECT_EQ(_KivIORename(a.c_str(), b.c_str()), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(get(a), "alpha");
  EXPECT_EQ(get(b), "beta");
  EXPECT_EQ(_KivIORename(a.c_str(), c.c_str()), 0);
  EXPECT_FALSE(exists(a));
  EXPECT_EQ(get(c), "alpha");
  EXPECT_EQ(_KivIORename(a.c_str(), c.c_str()), KIV_IO_NOT_FOUND);
}

TEST_F(IoNamesTest, RenameAcrossDevicesCopiesThenDeletes) {
  other_ = makeTempDir("/dev/shm", "names");
  struct stat here, there;
  // The device numbers are compared only once both stat calls have succeeded. On a single device a
  // plain rename would do and the copying path would not run.
  if (other_.empty() || stat(dir_.c_str(), &here) != 0 || stat(other_.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second device";
  std::string from = path("moving");
  std::string content(100000, 'm');
  put(from, content);
  std::string to = other_ + "/moved";
  EXPECT_EQ(_KivIORename(from.c_str(), to.c_str()), 0);
  EXPECT_FALSE(exists(from));
  EXPECT_EQ(get(to), content);

  // The target exists on the other device: nothing moves.
  put(from, "again");
  EXPECT_EQ(_KivIORename(from.c_str(), to.c_str()), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(get(from), "again");
  EXPECT_EQ(get(to), content);

  // A folder cannot be copied: the copy fails and the source stays.
  std::string folder = path("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The caller gets the code of the failed copy. The source is deleted only after a good copy, so
  // the folder remains and no target is left behind.
  EXPECT_EQ(_KivIORename(folder.c_str(), (other_ + "/folder").c_str()), KIV_IO_COPY_FAILED);
  EXPECT_TRUE(exists(folder));
  EXPECT_FALSE(exists(other_ + "/folder"));
}

TEST_F(IoNamesTest, FoldersAndDeletion) {
  std::string sub = path("sub");
  EXPECT_EQ(_KivIOCreateDir(sub.c_str()), 0);
  // A second creation is an error, not a silent success.
  EXPECT_EQ(_KivIOCreateDir(sub.c_str()), KIV_IO_ACCESS_DENIED);
  std::string inner = sub + "/file";
  put(inner, "x");
  // Folders are removed only when empty, and deleting a file does not work on a folder. So the
  // inner file has to go first.
  EXPECT_EQ(_KivIORemoveDir(sub.c_str()), KIV_IO_FOLDER_BUSY);
  EXPECT_EQ(_KivIODeleteFile(sub.c_str()), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(_KivIODeleteFile(inner.c_str()), 0);
  EXPECT_EQ(_KivIODeleteFile(inner.c_str()), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIORemoveDir(sub.c_str()), 0);
  EXPECT_EQ(_KivIORemoveDir(sub.c_str()), KIV_IO_NOT_FOUND);
  // Parents are not created on the way.
  EXPECT_EQ(_KivIOCreateDir(path("a/b").c_str()), KIV_IO_NOT_FOUND);
}

TEST_F(IoNamesTest, ExistsAndAttributes) {
  std::string file = path("file");
  put(file, "x");
  EXPECT_EQ(_KivIOExists(file.c_str()), 0);
  EXPECT_EQ(_KivIOExists(dir_.c_str()), 0);
  EXPECT_EQ(_KivIOExists(path("none").c_str()), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIOExists(""), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIOExists(nullptr), KIV_IO_NOT_FOUND);

  // Starts with all bits set, so the expected 0 can come only from the call.
  unsigned char attributes = 0xFF;
  EXPECT_EQ(_KivIOGetAttributes(file.c_str(), &attributes), 0);
  EXPECT_EQ(attributes, 0);
  EXPECT_EQ(_KivIOGetAttributes(dir_.c_str(), &attributes), 0);
  // 0x10 marks a folder, and 0x01 below a file that the user may not write.
  EXPECT_EQ(attributes, 0x10);
  EXPECT_EQ(_KivIOGetAttributes(path("none").c_str(), &attributes), KIV_IO_NOT_FOUND);
  if (geteuid() != 0) {  // root may write anything
    chmod(file.c_str(), 0444);
    EXPECT_EQ(_KivIOGetAttributes(file.c_str(), &attributes), 0);
    EXPECT_EQ(attributes, 0x01);
  }
}

// Sets TZ for one block and puts the earlier state back at its end, including the case that TZ was
// not set at all. The old text is copied before setenv, which may invalidate it.
class ZoneScope {
 public:
  explicit ZoneScope(char const *zone) {
    char const *old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(IoNamesTest, StatGivesTheLastModifiedTimeThroughTheRule) {
  std::string file = path("dated");
  put(file, "x");
  // This instant is 9 September 2001, 01:46:40 UTC, which lies in the summer time of the zone used
  // below.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  uint32_t seconds = 0;
  {
    ZoneScope zone("UTC0");
    // Rule 0 gives the time as seconds of the local clock; under UTC0 that equals the stored time.
    EXPECT_EQ(_KivIOStat(file.c_str(), 0, &seconds), 0);
    EXPECT_EQ(seconds, 1000000000u);
  }
  {
    // Local time in summer is two hours ahead; the rule of the same zone
    // brings it back to universal time.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(_KivIOStat(file.c_str(), 0, &seconds), 0);
    EXPECT_EQ(seconds, 1000007200u);
    KivMemHandle rule = 0;
    // Months count from 0: last Sunday (0, 5) of March (2) to last Sunday of October (9), with
    // 3600 seconds of savings and 3600 of offset. Together they take 7200 off 1000007200.
    ASSERT_EQ(_KivDateMakeZoneRuleEx(0, 5, 2, 0, 5, 9, 3600, 3600, 0, &rule), 0);
    EXPECT_EQ(_KivIOStat(file.c_str(), rule, &seconds), 0);
    EXPECT_EQ(seconds, 1000000000u);
    _KivMMFreeLocked(&rule, __FILE__, __LINE__);
  }
  // Failures leave the output alone; '*' is an ordinary character.
  seconds = 42;
  EXPECT_EQ(_KivIOStat(path("none").c_str(), 0, &seconds), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIOStat(path("d*").c_str(), 0, &seconds), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIOStat("", 0, &seconds), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIOStat(nullptr, 0, &seconds), KIV_IO_NOT_FOUND);
  EXPECT_EQ(seconds, 42u);
}

TEST_F(IoNamesTest, LastComponentOfARecordOrAPath) {
  char name[240];
  EXPECT_EQ(_KivIOGetName(nullptr, "dir/sub/file.txt", name), 0);
  EXPECT_STREQ(name, "file.txt");
  // A backslash does not separate components, so the whole text is the name.
  EXPECT_EQ(_KivIOGetName(nullptr, "c:\\x\\y", name), 0);
  EXPECT_STREQ(name, "c:\\x\\y");
  EXPECT_EQ(_KivIOGetName(nullptr, "dir/", name), 0);
  EXPECT_STREQ(name, "");
  // 240 characters and the terminating zero need 241 bytes, one more than the buffer has. The name
  // comes back empty and not cut short.
  EXPECT_EQ(_KivIOGetName(nullptr, ("/" + std::string(240, 'n')).c_str(), name),
            KIV_IO_NAME_TOO_LONG);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(_KivIOGetName(nullptr, nullptr, name), KIV_IO_NOT_OPEN);

  std::string file = path("named.dat");
  _KivIOFile record{};
  ASSERT_EQ(_KivIOFileOpen(file.c_str(), 0x0E, &record, 1), 0);
  // An open record decides the name, and the path argument is passed over. Once the record is
  // closed the call fails and does not fall back on the path.
  EXPECT_EQ(_KivIOGetName(&record, "ignored/other", name), 0);
  EXPECT_STREQ(name, "named.dat");
  EXPECT_EQ(_KivIOFileClose(&record), 0);
  EXPECT_EQ(_KivIOGetName(&record, "ignored/other", name), KIV_IO_NOT_OPEN);
}

// Only paths that begin with two slashes or two backslashes are looked for, and they fail when not
// found. Other paths succeed unchecked, even a missing one, and so does null.
TEST(IoShares, SharePathsThatCannotBeFoundFail) {
  EXPECT_EQ(_KivIOConnectShare("//no-such-server-kiv/share", "user", "secret"),
            KIV_IO_SHARE_FAILED);
  EXPECT_EQ(_KivIOConnectShare("\\\\server\\share", nullptr, nullptr), KIV_IO_SHARE_FAILED);
  // Linux treats the double slash as one, so this names the existing /tmp folder.
  EXPECT_EQ(_KivIOConnectShare("//tmp", nullptr, nullptr), 0);  // exists
  EXPECT_EQ(_KivIOConnectShare("/no/such/path", nullptr, nullptr), 0);
  EXPECT_EQ(_KivIOConnectShare("relative", nullptr, nullptr), 0);
  EXPECT_EQ(_KivIOConnectShare(nullptr, nullptr, nullptr), 0);
}

}  // namespace
