// Named mutexes and named memory across processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "native/ProcessTestSupport.h"
#include "native/_KivThread.h"

namespace {

// Checks that named mutexes and named memory work between processes and survive the sudden death
// of one. Each test forks a child that reaches the object by its number, as an unrelated process
// would. Where timing matters, the child writes one byte to a pipe once it is ready and then
// sleeps until it is killed. Children leave through _exit, so they do not run the parent's test
// framework cleanup.
uint32_t number(uint32_t salt) { return processNumber(0x6B000000u, salt); }

int waitChild(pid_t pid) { return waitStatus(pid); }

TEST(NamedMutexFork, OwnerThatExitsLeavesItAcquirable) {
  uint32_t n = number(1);
  KivMutexHandle h = 0;
  // The 1 creates the mutex unowned, leaving it free for the child to take.
  ASSERT_EQ(kivMutexCreate(n, 1, &h), 0);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    KivMutexHandle c = 0;
    char ok = kivMutexOpen(n, &c) == 0 && kivMutexWait(&c, -1) == 0 ? 'y' : 'n';
    (void)!write(pipefd[1], &ok, 1);
    pause();  // holds the mutex until killed
    _exit(0);
  }
  char ok = 0;
  // Blocks until the child reports, so the timeout below cannot pass merely because the child was
  // slow to start.
  ASSERT_EQ(read(pipefd[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(kivMutexWait(&h, 50), KIV_ERR_MUTEX_TIMEOUT) << "held by the child";
  kill(pid, SIGKILL);
  // Waiting for the child ensures it is really gone before the mutex is tried again.
  waitChild(pid);
  EXPECT_EQ(kivMutexWait(&h, 5000), 0) << "abandoned: counts as acquired";
  EXPECT_EQ(kivMutexRelease(&h), 0);
  EXPECT_EQ(kivMutexClose(&h), 0);
  close(pipefd[0]);
  close(pipefd[1]);
}

TEST(NamedMutexFork, ChildTakesAndExits) {
  uint32_t n = number(2);
  KivMutexHandle h = 0;
  ASSERT_EQ(kivMutexCreate(n, 1, &h), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    KivMutexHandle c = 0;
    // The child exits while owning the mutex, with neither release nor close; its exit code tells
    // only whether it got that far.
    _exit(kivMutexOpen(n, &c) == 0 && kivMutexWait(&c, -1) == 0 ? 0 : 1);
  }
  int status = waitChild(pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Waits without limit, so this returns only if the dead owner's hold is given up.
  EXPECT_EQ(kivMutexWait(&h, -1), 0);
  EXPECT_EQ(kivMutexRelease(&h), 0);
  EXPECT_EQ(kivMutexClose(&h), 0);
}

// A creator killed without closing leaves its name behind; the next create
// finds nobody using it and replaces it.
TEST(NamedMutexFork, KilledCreatorDoesNotBlockTheNextCreate) {
  uint32_t n = number(3);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    KivMutexHandle c = 0;
    KivNamedMemHandle m = 0;
    void *view = nullptr;
    char ok =
        kivMutexCreate(n, 0, &c) == 0 && kivNamedMemoryCreate(64, n, &m, &view) == 0 ? 'y' : 'n';
    (void)!write(pipefd[1], &ok, 1);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(pipefd[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  KivMutexHandle h = 0;
  EXPECT_EQ(kivMutexCreate(n, 1, &h), KIV_ERR_MUTEX_EXISTS) << "the creator still runs";
  KivNamedMemHandle m = 0;
  void *view = nullptr;
  // Named memory follows the same rule as the mutex: a name in use by a live process cannot be
  // created again.
  EXPECT_EQ(kivNamedMemoryCreate(64, n, &m, &view), KIV_ERR_NMEM_EXISTS);
  kill(pid, SIGKILL);
  waitChild(pid);
  ASSERT_EQ(kivMutexCreate(n, 1, &h), 0);
  // Succeeds without waiting, so the replacement is a fresh, free mutex and not the one the child
  // held.
  EXPECT_EQ(kivMutexWait(&h, 0), 0);
  EXPECT_EQ(kivMutexRelease(&h), 0);
  EXPECT_EQ(kivMutexClose(&h), 0);
  ASSERT_EQ(kivNamedMemoryCreate(64, n, &m, &view), 0);
  EXPECT_EQ(kivNamedMemoryClose(&m, &view), 0);
  close(pipefd[0]);
  close(pipefd[1]);
}

TEST(NamedMemoryFork, ChildSeesAndWritesTheBlock) {
  uint32_t n = number(4);
  KivNamedMemHandle m = 0;
  void *view = nullptr;
  ASSERT_EQ(kivNamedMemoryCreate(4096, n, &m, &view), 0);
  std::strcpy(static_cast<char *>(view), "parent");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    KivNamedMemHandle cm = 0;
    void *cv = nullptr;
    // Each step has its own exit code, so the parent's failure message tells which one went wrong:
    // 1 open, 2 content, 3 close.
    if (kivNamedMemoryOpen(n, &cm, &cv) != 0) _exit(1);
    if (std::strcmp(static_cast<char *>(cv), "parent") != 0) _exit(2);
    // Offset 100 lies well clear of "parent", so the two texts cannot overlap.
    std::strcpy(static_cast<char *>(cv) + 100, "child");
    _exit(kivNamedMemoryClose(&cm, &cv) == 0 ? 0 : 3);
  }
  int status = waitChild(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Read after the child has closed its view and exited, so the write must have reached the shared
  // block and the parent's view must still be valid.
  EXPECT_STREQ(static_cast<char *>(view) + 100, "child");
  EXPECT_EQ(kivNamedMemoryClose(&m, &view), 0);
}

}  // namespace
