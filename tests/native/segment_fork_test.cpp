// Named mutexes and named memory handles inherited by a forked child: the
// child is a user of its own, so neither side's close removes a name that
// the other still uses.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "native/ProcessTestSupport.h"
#include "native/_KivThread.h"

namespace {

uint32_t number(uint32_t salt) { return processNumber(0x5E000000u, salt); }

bool exists(std::string const &path) { return fileExists(path); }

// A process that opens both names itself, checks the text in the block,
// takes the mutex and closes what it opened. 0 when all of it worked.
int openElsewhere(uint32_t n) {
  pid_t pid = fork();
  if (pid == 0) {
    KivMutexHandle mutex = 0;
    KivNamedMemHandle memory = 0;
    void *view = nullptr;
    if (kivMutexOpen(n, &mutex) != 0) _exit(1);
    if (kivNamedMemoryOpen(n, &memory, &view) != 0) _exit(2);
    if (std::strcmp(static_cast<char *>(view), "shared") != 0) _exit(3);
    if (kivMutexWait(&mutex, 5000) != 0 || kivMutexRelease(&mutex) != 0) _exit(4);
    _exit(kivMutexClose(&mutex) == 0 && kivNamedMemoryClose(&memory, &view) == 0 ? 0 : 5);
  }
  return pid < 0 ? -1 : exitCodeOf(pid);
}

class SegmentFork : public ::testing::Test {
 protected:
  void SetUp() override {
    n_ = number(static_cast<uint32_t>(++serial_));
    mutexPath_ = shmPath("TQV_MUTEX_", n_);
    memoryPath_ = shmPath("TQVNMEM_", n_);
    ASSERT_EQ(kivMutexCreate(n_, 1, &mutex_), 0);
    ASSERT_EQ(kivNamedMemoryCreate(4096, n_, &memory_, &view_), 0);
    std::strcpy(static_cast<char *>(view_), "shared");
  }
  void TearDown() override {
    if (mutex_) kivMutexClose(&mutex_);
    if (memory_) kivNamedMemoryClose(&memory_, &view_);
  }
  // Both names present (true) or both gone (false); fails on a mix.
  bool namesExist() {
    bool mutex = exists(mutexPath_), memory = exists(memoryPath_);
    EXPECT_EQ(mutex, memory);
    return mutex && memory;
  }
  void closeOurs() {
    EXPECT_EQ(kivMutexClose(&mutex_), 0);
    EXPECT_EQ(kivNamedMemoryClose(&memory_, &view_), 0);
  }

  static int serial_;
  uint32_t n_ = 0;
  std::string mutexPath_, memoryPath_;
  KivMutexHandle mutex_ = 0;
  KivNamedMemHandle memory_ = 0;
  void *view_ = nullptr;
};

int SegmentFork::serial_ = 0;

TEST_F(SegmentFork, AChildClosingInheritedHandlesLeavesTheParentsNames) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = kivMutexWait(&mutex_, 5000) == 0 && kivMutexRelease(&mutex_) == 0;
    ok = kivMutexClose(&mutex_) == 0 && ok;
    ok = kivNamedMemoryClose(&memory_, &view_) == 0 && ok;
    _exit(ok ? 0 : 1);
  }
  ASSERT_EQ(exitCodeOf(child), 0);
  EXPECT_TRUE(namesExist());
  EXPECT_EQ(openElsewhere(n_), 0);
  EXPECT_EQ(kivMutexWait(&mutex_, 0), 0);
  EXPECT_EQ(kivMutexRelease(&mutex_), 0);
  closeOurs();
  EXPECT_FALSE(namesExist());
}

TEST_F(SegmentFork, TheParentClosingFirstLeavesTheChildsNames) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(1);
    // Opened by a third process meanwhile: the block is still ours.
    if (std::strcmp(static_cast<char *>(view_), "shared") != 0) _exit(2);
    bool ok = kivMutexClose(&mutex_) == 0;
    ok = kivNamedMemoryClose(&memory_, &view_) == 0 && ok;
    _exit(ok ? 0 : 3);
  }
  closeOurs();
  bool kept = namesExist();
  int elsewhere = openElsewhere(n_);
  char byte = 'g';
  EXPECT_EQ(write(go[1], &byte, 1), 1);
  EXPECT_EQ(exitCodeOf(child), 0);
  EXPECT_TRUE(kept);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_FALSE(namesExist());
  close(go[0]);
  close(go[1]);
}

// A grandchild holds its own use as well: the names stay until the last of
// the three processes has closed.
TEST_F(SegmentFork, EveryGenerationIsAUserOfItsOwn) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild < 0) _exit(1);
    if (grandchild == 0) {
      bool ok = kivMutexClose(&mutex_) == 0 && kivNamedMemoryClose(&memory_, &view_) == 0;
      _exit(ok ? 0 : 1);
    }
    if (exitCodeOf(grandchild) != 0) _exit(2);
    if (!namesExist()) _exit(3);
    bool ok = kivMutexClose(&mutex_) == 0 && kivNamedMemoryClose(&memory_, &view_) == 0;
    _exit(ok ? 0 : 4);
  }
  ASSERT_EQ(exitCodeOf(child), 0);
  EXPECT_TRUE(namesExist());
  closeOurs();
  EXPECT_FALSE(namesExist());
}

}  // namespace
