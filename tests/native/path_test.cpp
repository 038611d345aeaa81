// Native paths: joins, splits, lengths, storage, probes, double-byte
// characters, unique file names and folders with their parents.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "native/_KivDate.h"
#include "native/_KivIO.h"
#include "native/_KivIOPath.h"
#include "support/TempFiles.h"

namespace {

// Sets or clears the locale variables for one test and puts them back.
class LocaleScope {
 public:
  LocaleScope(char const *all, char const *ctype = nullptr, char const *lang = nullptr) {
    char const *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    char const *values[] = {all, ctype, lang};
    for (int i = 0; i < 3; ++i) {
      char const *old = std::getenv(names[i]);
      had_[i] = old != nullptr;
      if (old) old_[i] = old;
      if (values[i])
        setenv(names[i], values[i], 1);
      else
        unsetenv(names[i]);
    }
  }
  ~LocaleScope() {
    char const *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (int i = 0; i < 3; ++i) {
      if (had_[i])
        setenv(names[i], old_[i].c_str(), 1);
      else
        unsetenv(names[i]);
    }
  }

 private:
  bool had_[3];
  std::string old_[3];
};

TEST(PathJoin, MakePathJoinsPartsWithSingleSeparators) {
  struct Case {
    char const *parts[4];
    char const *result;
  } const cases[] = {
      {{"/tmp/k", nullptr, "sub", "f.txt"}, "/tmp/k/sub/f.txt"},
      {{"/tmp/k/", "sub/", "f.txt", nullptr}, "/tmp/k/sub/f.txt"},
      {{"a", "", "b", nullptr}, "a/b"},
      {{"", "b", nullptr, nullptr}, "b"},
      {{"/", "etc", nullptr, nullptr}, "/etc"},
      {{"c:", "x\\y", nullptr, nullptr}, "c:/x\\y"},
      {{nullptr, nullptr, nullptr, nullptr}, ""},
  };
  for (Case const &c : cases) {
    char out[240] = "garbage";
    EXPECT_EQ(_KivIOMakePath(c.parts[0], c.parts[1], c.parts[2], c.parts[3], out), 0);
    EXPECT_STREQ(out, c.result);
  }
  EXPECT_EQ(_KivIOMakePath("a", "b", nullptr, nullptr, nullptr), KIV_IO_NOT_FOUND);
}

TEST(PathJoin, LengthsAreCheckedAgainst240BytesWithTheTerminator) {
  char out[240];
  std::string full(239, 'a');
  EXPECT_EQ(_KivIOMakePath(full.c_str(), nullptr, nullptr, nullptr, out), 0);
  EXPECT_EQ(std::strlen(out), 239u);

  std::string half(119, 'h');
  EXPECT_EQ(_KivIOMakePath(half.c_str(), half.c_str(), nullptr, nullptr, out), 0);
  EXPECT_EQ(std::strlen(out), 239u);

  // One byte more, in a part or through the separator: refused, and nothing
  // of a cut path remains.
  std::strcpy(out, "stale");
  EXPECT_EQ(_KivIOMakePath((half + "h").c_str(), half.c_str(), nullptr, nullptr, out),
            KIV_IO_NAME_TOO_LONG);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "stale");
  EXPECT_EQ(_KivIOMakePath(std::string(240, 'a').c_str(), nullptr, nullptr, nullptr, out),
            KIV_IO_NAME_TOO_LONG);
  EXPECT_STREQ(out, "");
  std::string huge(5000, 'z');
  EXPECT_EQ(_KivIOPathJoin("/tmp", huge.c_str(), "x", out), KIV_IO_NAME_TOO_LONG);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(_KivIOPathCopy(huge.c_str(), out), KIV_IO_NAME_TOO_LONG);
  EXPECT_STREQ(out, "");
}

TEST(PathJoin, JoinAndCopy) {
  char out[240];
  EXPECT_EQ(_KivIOPathJoin("/base", "sub", "name", out), 0);
  EXPECT_STREQ(out, "/base/sub/name");
  EXPECT_EQ(_KivIOPathJoin(nullptr, "sub", "name", out), 0);
  EXPECT_STREQ(out, "sub/name");
  EXPECT_EQ(_KivIOPathJoin("/base", nullptr, "name", out), 0);
  EXPECT_STREQ(out, "/base/name");
  EXPECT_EQ(_KivIOPathJoin("/base", "sub", "name", nullptr), KIV_IO_NOT_FOUND);

  // The output may be the folder itself.
  char folder[240] = "/base";
  EXPECT_EQ(_KivIOPathJoin(folder, "x", nullptr, folder), 0);
  EXPECT_STREQ(folder, "/base/x");

  EXPECT_EQ(_KivIOPathCopy("/a/b", out), 0);
  EXPECT_STREQ(out, "/a/b");
  EXPECT_EQ(_KivIOPathCopy(nullptr, out), KIV_IO_ERROR);
  EXPECT_EQ(_KivIOPathCopy("/a", nullptr), KIV_IO_ERROR);
}

TEST(PathSplit, SplitLastCutsAtTheLastSlash) {
  struct Case {
    char const *path;
    char const *folder;
    char const *name;
  } const cases[] = {
      {"/tmp/k/f.txt", "/tmp/k", "f.txt"},
      {"/x", "/", "x"},
      {"name", "", "name"},
      {"dir/", "dir", ""},
      {"/", "/", ""},
      {"a\\b:c", "", "a\\b:c"},  // '\' and ':' are ordinary here
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.path);
    char folder[240] = "x", name[240] = "x";
    EXPECT_EQ(_KivIOPathSplitLast(c.path, folder, name), 0);
    EXPECT_STREQ(folder, c.folder);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(_KivIOPathSplitLast(c.path, folder, nullptr), 0);
    EXPECT_STREQ(folder, c.folder);
  }
  char folder[240] = "keep", name[240] = "keep";
  EXPECT_EQ(_KivIOPathSplitLast("", folder, name), KIV_IO_CANNOT_SPLIT);
  EXPECT_STREQ(folder, "keep");
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(_KivIOPathSplitLast(nullptr, folder, name), KIV_IO_ERROR);
  EXPECT_EQ(_KivIOPathSplitLast("a/b", nullptr, name), KIV_IO_ERROR);
}

TEST(PathSplit, SplitGivesTheParentAndLeavesTheRootWhole) {
  struct Case {
    char const *path;
    char const *folder;
    char const *name;
  } const cases[] = {
      {"/tmp/dir/", "/tmp", "dir"},
      {"/tmp/dir", "/tmp", "dir"},
      {"/x", "/", "x"},
      {"/x/", "/", "x"},
      {"x", "", "x"},
      {"x/", "", "x"},
      {"a/b/c", "a/b", "c"},
      {"/", "", "/"},
      {"//", "", "//"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.path);
    char folder[240], name[240] = "x";
    std::memset(folder, 'q', sizeof folder);
    EXPECT_EQ(_KivIOPathSplit(c.path, folder, name), 0);
    EXPECT_STREQ(folder, c.folder);
    EXPECT_STREQ(name, c.name);
  }
  char folder[240];
  std::memset(folder, 'q', sizeof folder);
  EXPECT_EQ(_KivIOPathSplit("/", folder, nullptr), 0);
  EXPECT_EQ(std::string(folder, sizeof folder), std::string(240, '\0'));
  EXPECT_EQ(_KivIOPathSplit("", folder, nullptr), KIV_IO_CANNOT_SPLIT);
  EXPECT_EQ(_KivIOPathSplit(nullptr, folder, nullptr), KIV_IO_ERROR);

  // Splitting in place.
  char path[240] = "/usr/lib/kiv";
  EXPECT_EQ(_KivIOPathSplit(path, path, nullptr), 0);
  EXPECT_STREQ(path, "/usr/lib");
}

TEST(PathStore, StoresAndGrowsTheHandle) {
  KivMemHandle handle = 0;
  EXPECT_EQ(_KivIOPathStore("/short", &handle), 0);
  ASSERT_NE(handle, 0u);
  void *text = nullptr;
  ASSERT_EQ(_KivMMLock(handle, &text, __FILE__, __LINE__), 0);
  EXPECT_STREQ(static_cast<char *>(text), "/short");
  _KivMMUnlock(handle, __FILE__, __LINE__);

  std::string longer = "/a/much/longer/path/than/before";
  EXPECT_EQ(_KivIOPathStore(longer.c_str(), &handle), 0);
  size_t size = 0;
  _KivMMSize(handle, &size, __FILE__, __LINE__);
  EXPECT_GE(size, longer.size() + 1);
  ASSERT_EQ(_KivMMLock(handle, &text, __FILE__, __LINE__), 0);
  EXPECT_EQ(static_cast<char *>(text), longer);
  _KivMMUnlock(handle, __FILE__, __LINE__);

  EXPECT_EQ(_KivIOPathStore("/s", &handle), 0);
  ASSERT_EQ(_KivMMLock(handle, &text, __FILE__, __LINE__), 0);
  EXPECT_STREQ(static_cast<char *>(text), "/s");
  _KivMMUnlock(handle, __FILE__, __LINE__);
  EXPECT_EQ(_KivIOPathStore(std::string(300, 'p').c_str(), &handle), KIV_IO_NAME_TOO_LONG);
  _KivMMFreeLocked(&handle, __FILE__, __LINE__);
}

TEST(PathProbe, CopiesThePathAndTellsFolders) {
  char out[240];
  int folder = -1;
  _KivIOPathProbe(out, "/tmp", &folder);
  EXPECT_STREQ(out, "/tmp");
  EXPECT_EQ(folder, 1);
  _KivIOPathProbe(out, "/proc/self/status", &folder);
  EXPECT_EQ(folder, 0);
  folder = -1;
  _KivIOPathProbe(out, "/no/such/thing", &folder);
  EXPECT_STREQ(out, "/no/such/thing");
  EXPECT_EQ(folder, -1);
  _KivIOPathProbe(out, "//no-such-server/share", nullptr);
  EXPECT_STREQ(out, "//no-such-server/share");
  _KivIOPathProbe(out, std::string(300, 'l').c_str(), &folder);
  EXPECT_STREQ(out, "");
}

TEST(PathCharacters, LanguageFollowsTheLocaleVariables) {
  struct Case {
    char const *all;
    char const *ctype;
    char const *lang;
    int language;
  } const cases[] = {
      {"ja_JP.SJIS", nullptr, nullptr, KIV_IO_LANGUAGE_JAPANESE},
      {"ja_JP.Shift_JIS", nullptr, nullptr, KIV_IO_LANGUAGE_JAPANESE},
      {nullptr, "ja_JP.cp932", "en_US.UTF-8", KIV_IO_LANGUAGE_JAPANESE},
      {"", nullptr, "zh_CN.GB18030", KIV_IO_LANGUAGE_CHINESE},
      {"zh_TW.Big5@euro", nullptr, nullptr, KIV_IO_LANGUAGE_CHINESE},
      {"zh_CN.gbk", nullptr, nullptr, KIV_IO_LANGUAGE_CHINESE},
      {nullptr, nullptr, "ko_KR.euc-kr", KIV_IO_LANGUAGE_KOREAN},
      {"ko_KR.CP949", nullptr, nullptr, KIV_IO_LANGUAGE_KOREAN},
      {"en_US.UTF-8", "ja_JP.SJIS", nullptr, KIV_IO_LANGUAGE_OTHER},
      {"ja_JP.eucJP", nullptr, nullptr, KIV_IO_LANGUAGE_OTHER},
      {"ja_JP", nullptr, nullptr, KIV_IO_LANGUAGE_OTHER},
      {"C", nullptr, nullptr, KIV_IO_LANGUAGE_OTHER},
      {nullptr, nullptr, nullptr, KIV_IO_LANGUAGE_OTHER},
  };
  for (Case const &c : cases) {
    LocaleScope scope(c.all, c.ctype, c.lang);
    EXPECT_EQ(kivIOLanguage(), c.language)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(PathCharacters, LeadBytesByLanguage) {
  for (int b = 0; b < 256; ++b) {
    unsigned char byte = (unsigned char)b;
    bool japanese = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(kivIOIsLeadByte(byte, KIV_IO_LANGUAGE_JAPANESE), japanese) << b;
    EXPECT_EQ(kivIOIsLeadByte(byte, KIV_IO_LANGUAGE_CHINESE), b >= 0x81 && b <= 0xFE) << b;
    EXPECT_EQ(kivIOIsLeadByte(byte, KIV_IO_LANGUAGE_KOREAN), b >= 0xA1 && b <= 0xFE) << b;
    EXPECT_FALSE(kivIOIsLeadByte(byte, KIV_IO_LANGUAGE_OTHER)) << b;
  }
  EXPECT_TRUE(kivIOIsLeadByte(0x81, KIV_IO_LANGUAGE_JAPANESE));
  EXPECT_TRUE(kivIOIsLeadByte(0xFC, KIV_IO_LANGUAGE_JAPANESE));
  EXPECT_FALSE(kivIOIsLeadByte(0xA0, KIV_IO_LANGUAGE_JAPANESE));
  EXPECT_FALSE(kivIOIsLeadByte(0xFD, KIV_IO_LANGUAGE_JAPANESE));
}

TEST(PathCharacters, DoubleByteCharactersStayWhole) {
  LocaleScope scope("ja_JP.SJIS");
  char text[] =
      "\x83\x61"
      "a\x83\x5c"
      "b";
  kivIOUpperCase(text);
  EXPECT_STREQ(text,
               "\x83\x61"
               "A\x83\x5c"
               "B");

  char const *path = "x\x83\x5c";
  EXPECT_EQ(kivIONextChar(path + 1), path + 3);
  EXPECT_EQ(kivIOPrevChar(path, path + 3), path + 1);
  EXPECT_EQ(kivIOPrevChar(path, path + 1), path);
  char const *dangling = "\x83";
  EXPECT_EQ(kivIONextChar(dangling), dangling + 1);  // never past the terminator

  // A trail byte 0x5C is never a separator.
  char folder[240], name[240];
  EXPECT_EQ(_KivIOPathSplitLast("dir/\x83\x5c.txt", folder, name), 0);
  EXPECT_STREQ(folder, "dir");
  EXPECT_STREQ(name, "\x83\x5c.txt");
  EXPECT_EQ(_KivIOPathSplit("\x83\x5c", folder, name), 0);
  EXPECT_STREQ(name, "\x83\x5c");

  LocaleScope plain("en_US.UTF-8");
  char other[] = "\x83\x61";
  kivIOUpperCase(other);
  EXPECT_STREQ(other, "\x83\x41");
  EXPECT_STREQ(kivIOLastComponent("/a/b\\c"), "b\\c");
  EXPECT_STREQ(kivIOLastComponent("plain"), "plain");
}

class PathFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("/tmp", "path");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Each name's digits are the local seconds of its making.
void expectDigitsOfNow(std::string const &name, uint32_t before, uint32_t after) {
  uint32_t digits = (uint32_t)std::stoul(name.substr(0, 8), nullptr, 16);
  EXPECT_GE(digits, before) << name;
  EXPECT_LE(digits, after + 1) << name;  // a second call in one second steps on
}

TEST_F(PathFilesTest, UniqueNamesFromTheClock) {
  uint32_t before = 0, after = 0;
  char first[240], second[240];
  std::strcpy(first, dir_.c_str());
  std::strcpy(second, dir_.c_str());
  _KivIOBuffer a{}, b{};
  ASSERT_EQ(_KivDateNowSeconds(&before, 0), 0);
  ASSERT_EQ(_KivIOCreateUnique(first, "txt", 0x0E, &a, 0, 0, 4096, _KivIOOpenCreate), 0);
  ASSERT_EQ(_KivIOCreateUnique(second, "txt", 0x0E, &b, 0, 0, 4096, _KivIOOpenCreate), 0);
  ASSERT_EQ(_KivDateNowSeconds(&after, 0), 0);

  std::regex form("[0-9a-f]{8}\\.txt");
  for (char const *full : {first, second}) {
    std::string path(full);
    ASSERT_EQ(path.substr(0, dir_.size() + 1), dir_ + "/");
    std::string name = path.substr(dir_.size() + 1);
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    expectDigitsOfNow(name, before, after);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
  }
  EXPECT_STRNE(first, second);
  // The files are open for writing.
  unsigned short done = 0;
  EXPECT_EQ(_KivIOWrite(&a, 2, "ok", &done), 0);
  EXPECT_EQ(_KivIOClose(&a), 0);
  EXPECT_EQ(_KivIOClose(&b), 0);
  EXPECT_EQ(std::filesystem::file_size(first), 2u);

  // Without an extension the last character counts; trailing blanks of the
  // folder go; a first character replaces the first digit.
  std::set<std::string> names;
  std::regex bare("[0-9a-f]{8}\\.00[0-9a-v]");
  for (int i = 0; i < 40; ++i) {
    char folder[240];
    std::strcpy(folder, (dir_ + "  ").c_str());
    _KivIOBuffer file{};
    ASSERT_EQ(_KivIOCreateUnique(folder, nullptr, 0x0E, &file, 0, 0, 4096, _KivIOOpenCreate), 0);
    _KivIOClose(&file);
    std::string name = std::string(folder).substr(dir_.size() + 1);
    EXPECT_TRUE(std::regex_match(name, bare)) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 40u);
  char folder[240];
  std::strcpy(folder, dir_.c_str());
  _KivIOBuffer file{};
  ASSERT_EQ(_KivIOCreateUnique(folder, "ab", 0x0E, &file, 'Z', 0, 4096, _KivIOOpenCreate), 0);
  _KivIOClose(&file);
  std::string name = std::string(folder).substr(dir_.size() + 1);
  EXPECT_TRUE(std::regex_match(name, std::regex("Z[0-9a-f]{7}\\.ab[0-9a-v]"))) << name;
}

struct OpenLog {
  int calls = 0;
  unsigned mode = 0;
  uintptr_t extra = 0;
  unsigned long capacity = 0;
  long answer = 0;
  int answerAfter = 0;  // answer KIV_IO_ACCESS_DENIED this many times first
  std::set<std::string> paths;
} gOpenLog;

long recordingOpen(char const *path, unsigned mode, unsigned long capacity, _KivIOBuffer *file,
                   uintptr_t extra) {
  ++gOpenLog.calls;
  gOpenLog.mode = mode;
  gOpenLog.extra = extra;
  gOpenLog.capacity = capacity;
  gOpenLog.paths.insert(path);
  if (gOpenLog.calls <= gOpenLog.answerAfter) return KIV_IO_ACCESS_DENIED;
  if (gOpenLog.answer == KIV_IO_DISK_FULL) {
    // Made the file, then ran out of room.
    _KivIOOpen(path, 0x1E, 256, file);
    _KivIOClose(file);
  }
  return gOpenLog.answer;
}

TEST_F(PathFilesTest, UniqueNameAttemptsAndTheirEnds) {
  struct Case {
    long answer;
    int failuresFirst;
    long result;
    int calls;
  } const cases[] = {
      {0, 0, 0, 1},
      {0, 5, 0, 6},
      {KIV_IO_NOT_FOUND, 0, KIV_IO_NOT_FOUND, 1},
      {KIV_IO_STOP_ATTEMPTS, 0, KIV_IO_STOP_ATTEMPTS, 1},
      {KIV_IO_DISK_FULL, 0, KIV_IO_DISK_FULL, 1},
      {KIV_IO_ACCESS_DENIED, 1000, KIV_IO_CANNOT_MAKE, 351},
      {KIV_IO_ERROR, 0, KIV_IO_CANNOT_MAKE, 351},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.answer);
    gOpenLog = OpenLog{};
    gOpenLog.answer = c.answer;
    gOpenLog.answerAfter = c.failuresFirst;
    char folder[240];
    std::strcpy(folder, dir_.c_str());
    _KivIOBuffer file{};
    EXPECT_EQ(_KivIOCreateUnique(folder, "dat", 0x10, &file, 0, 77, 1234, recordingOpen), c.result);
    EXPECT_EQ(gOpenLog.calls, c.calls);
    EXPECT_EQ(gOpenLog.paths.size(), (size_t)c.calls);  // a new name each time
    EXPECT_EQ(gOpenLog.mode, 0x10u);                    // 0x10 joins, never carries
    EXPECT_EQ(gOpenLog.extra, 77u);
    EXPECT_EQ(gOpenLog.capacity, 1234u);
    if (c.result == 0) {
      EXPECT_EQ(gOpenLog.paths.count(folder), 1u);
    } else {
      EXPECT_EQ(std::string(folder), dir_);
    }
  }
  // KIV_IO_DISK_FULL removed the file that the open function made.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  _KivIOBuffer file{};
  EXPECT_EQ(_KivIOCreateUnique(nullptr, "x", 0, &file, 0, 0, 4096, _KivIOOpenCreate),
            KIV_IO_NOT_FOUND);
  char missing[240];
  std::strcpy(missing, (dir_ + "/no/such").c_str());
  EXPECT_EQ(_KivIOCreateUnique(missing, "x", 0x0E, &file, 0, 0, 4096, _KivIOOpenCreate),
            KIV_IO_NOT_FOUND);
}

TEST_F(PathFilesTest, MakeDirsCreatesMissingParents) {
  std::string deep = dir_ + "/a/b/c";
  EXPECT_EQ(_KivIOMakeDirs(deep.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/a"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/a/b"));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(_KivIOMakeDirs(deep.c_str()), 0);
  EXPECT_EQ(_KivIOMakeDirs((dir_ + "/d/e/").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/d/e"));
  EXPECT_EQ(_KivIOMakeDirs("/"), 0);

  // A file in the way, and a missing relative folder without a parent part.
  std::string file = dir_ + "/plain";
  FILE *f = fopen(file.c_str(), "w");
  fclose(f);
  EXPECT_EQ(_KivIOMakeDirs((file + "/x/y").c_str()), KIV_IO_NOT_FOUND);
  std::string relative = "kiv-no-such-folder-" + std::to_string(getpid());
  EXPECT_EQ(_KivIOMakeDirs(relative.c_str()), KIV_IO_NOT_FOUND);
  EXPECT_EQ(_KivIOMakeDirs((relative + "/x").c_str()), KIV_IO_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(relative));
  EXPECT_EQ(_KivIOMakeDirs(""), KIV_IO_NOT_FOUND);
}

}  // namespace
