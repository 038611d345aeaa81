// The configuration file search (KivConfiguration::getStartupConfigPath) and KivGetPath.
#include <KivConfiguration.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/KivConfigurationSystem.h"
#include "support/TempFiles.h"

namespace {

std::string executable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

class ConfigSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("/tmp", "search");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The search's answer for name with a result of size bytes ("" for 0).
  std::string find(char const *name, long size = 240) {
    char result[4096] = {'x'};
    int const found = KivConfiguration::getStartupConfigPath(name, result, size);
    if (size > 0) {
      EXPECT_EQ(found != 0, result[0] != 0) << name;
    }
    return result;
  }
  std::string dir;
};

TEST_F(ConfigSearch, NameCandidate) {
  std::filesystem::create_directories(dir + "/.config");
  std::filesystem::create_directories(dir + "/a.b");
  for (char const *file :
       {"/host.xml", "/.config/host.xml", "/.khost.xml", "/a.b/host.xml", "/host.tar.xml"})
    writeWholeFile(dir + file, "<C/>");
  struct {
    char const *name;
    char const *found;
  } const cases[] = {
      {"/host.cfg", "/host.xml"},        {"/host", "/host.xml"},
      {"/host.xml", "/host.xml"},        {"/.config/host", "/.config/host.xml"},
      {"/.khost", "/.khost.xml"},        {"/a.b/host", "/a.b/host.xml"},
      {"/host.tar.gz", "/host.tar.xml"},
  };
  for (auto const &c : cases) EXPECT_EQ(find((dir + c.name).c_str()), dir + c.found) << c.name;
}

TEST_F(ConfigSearch, SizeLimitAndUnreadableCandidates) {
  std::string const file = dir + "/host.xml";
  writeWholeFile(file, "<C/>");
  long const length = static_cast<long>(file.size());
  EXPECT_EQ(find((dir + "/host").c_str(), length), "");
  EXPECT_EQ(find((dir + "/host").c_str(), length + 1), file);
  EXPECT_EQ(find((dir + "/host").c_str(), 0), "x");  // nothing written at all
  // A folder of the candidate's name does not open for reading.
  std::filesystem::create_directories(dir + "/d.xml");
  EXPECT_EQ(find((dir + "/d").c_str()), "");
}

TEST_F(ConfigSearch, ExecutableThenCurrentFolder) {
  std::string const besideExecutable = executable() + ".xml";
  writeWholeFile(besideExecutable, "<C/>");
  EXPECT_EQ(find(nullptr), besideExecutable);
  EXPECT_EQ(find(""), besideExecutable);
  EXPECT_EQ(find((dir + "/none").c_str()), besideExecutable);
  std::filesystem::remove(besideExecutable);

  std::filesystem::path const previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  EXPECT_EQ(find(nullptr), "");
  writeWholeFile(dir + "/config.xml", "<C/>");
  EXPECT_EQ(find(nullptr), "config.xml");
  std::filesystem::current_path(previous);
}

TEST(KivGetPath, ExecutableFolderWithoutTheModule) {
  unsigned char *path = KivGetPath();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(path)),
            std::filesystem::path(executable()).parent_path().string());
  EXPECT_EQ(KivGetPath(), path);  // one process-wide buffer
}

}  // namespace

namespace {

TEST(ConfigModulePath, FindsALoadedModuleByItsFileName) {
  char path[4096];
  ASSERT_EQ(kivConfigModulePath("libc.so.6", path, sizeof path), 0);
  std::filesystem::path const found(path);
  EXPECT_EQ(found.filename(), "libc.so.6");
  EXPECT_TRUE(std::filesystem::exists(found));
  EXPECT_NE(kivConfigModulePath("libc.so.6", path, 5), 0);  // does not fit: nothing cut
  EXPECT_STREQ(path, "");
  EXPECT_NE(kivConfigModulePath("libkiv10.so", path, sizeof path), 0);
  EXPECT_STREQ(path, "");
}

}  // namespace
