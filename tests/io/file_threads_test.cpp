// A file shared between threads: concurrent writers of one file, and a
// writer racing a thread that changes the file's path object.
#include <KivFactory.h>
#include <KivFile.h>
#include <KivPath.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "io/KivRFile.h"
#include "io/StreamTest.h"
#include "support/StringText.h"
#include "support/TempFiles.h"

namespace {

constexpr int kThreads = 4;
constexpr int kWrites = 2000;

class SharedFiles : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    kivFileClassesRegister();
    dir = makeTempDir("/tmp", "filethreads");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    KivFactory::unregisterClass(kivClassFile);
    KivFactory::unregisterClass(kivClassPath);
    StreamTest::TearDown();
  }
  static KivFile fileAt(std::string const &name) {
    KivFile f(KivFactory::getObjectStatic(kivClassFile, 0L));
    f.setPath(KivString(name.c_str()));
    return f;
  }
  std::string dir;
};

TEST_F(SharedFiles, ConcurrentWritesStayWhole) {
  KivFile f = fileAt(dir + "/shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([f, t] {
      for (int i = 0; i < kWrites; ++i) f.write(static_cast<long>(t * 100000 + i));
    });
  for (std::thread &t : threads) t.join();
  f.close();
  ASSERT_EQ(f.length(), 4L * kThreads * kWrites);
  std::vector<long> next(kThreads, 0);
  for (int k = 0; k < kThreads * kWrites; ++k) {
    long v = f.readInt();
    int t = static_cast<int>(v / 100000);
    ASSERT_TRUE(t >= 0 && t < kThreads) << v;
    EXPECT_EQ(v % 100000, next[t]++);
  }
}

TEST_F(SharedFiles, PathChangesRaceNoReader) {
  writeWholeFile(dir + "/a", "aaaa");
  writeWholeFile(dir + "/b", "bbbb");
  KivFile f = fileAt(dir + "/a");
  KivPath p = f.getPath();
  std::thread changer([p, this] {
    for (int i = 0; i < 500; ++i) p.setPath(KivString((dir + (i % 2 ? "/a" : "/b")).c_str()));
  });
  for (int i = 0; i < 500; ++i) {
    std::string const name = text(f.getName());
    EXPECT_TRUE(name == "a" || name == "b") << name;
    EXPECT_EQ(f.exists(), 1);
  }
  changer.join();
}

}  // namespace
