// The debug-view registry shared by several processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory/KivDebugView.h"
#include "memory/_KivMM.h"
#include "memory/_KivMemoryTest.h"
#include "support/LogCapture.h"

namespace {

using namespace kiv;

// Linux shows POSIX shared memory objects as files in /dev/shm. The names already begin with a
// slash, so plain joining gives the path.
bool exists(std::string const &name) { return access(("/dev/shm" + name).c_str(), F_OK) == 0; }

class DebugView : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    // The pid keeps test processes running side by side apart, and the counter keeps tests within
    // one process apart. Process 4242 would use 4242_1 for its first test and 4242_2 for its
    // second.
    std::string id = std::to_string(getpid()) + "_" + std::to_string(++serial);
    segment_ = "/kivtest_dv_" + id;
    viewerMutex_ = "/kivtest_dvviewer_" + id;
    ownMutex_ = "/kivtest_dvown_" + id;
    kivDebugViewSetNames(segment_.c_str(), viewerMutex_.c_str(), ownMutex_.c_str());
  }
  void TearDown() override {
    if (view_) munmap(view_, kDebugViewSegmentSize);
    // Unlinking a name that is already gone merely fails, so this also covers tests that stopped
    // early.
    shm_unlink(segment_.c_str());
    shm_unlink(ownMutex_.c_str());
    kivDebugViewSetNames(nullptr, nullptr, nullptr);
  }
  // Our own view of the table, kept while the test runs.
  unsigned char *table() {
    // The mapping is made on first use and then reused. A failed attempt leaves view_ null, so a
    // later call tries again once the segment exists.
    if (view_) return view_;
    int fd = shm_open(segment_.c_str(), O_RDWR, 0600);
    if (fd < 0) return nullptr;
    void *p = mmap(nullptr, kDebugViewSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed, and also after the segment's name is
    // unlinked, so tests can still read entries after the last user has let go.
    close(fd);
    view_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char *>(p);
    return view_;
  }
  // table() must already have succeeded, as null is not handled here. Copying the bytes avoids any
  // demand on the alignment of the field.
  uint32_t pidAt(int i) {
    uint32_t v;
    std::memcpy(&v, table() + i * kDebugViewEntrySize + kDebugViewOffPid, 4);
    return v;
  }
  uint64_t wordAt(int i, size_t offset) {
    uint64_t v;
    std::memcpy(&v, table() + i * kDebugViewEntrySize + offset, 8);
    return v;
  }
  int entriesOf(pid_t pid) {
    int n = 0;
    for (int i = 0; i < kDebugViewEntries; ++i) n += pidAt(i) == (uint32_t)pid;
    return n;
  }

  std::string segment_, viewerMutex_, ownMutex_;
  unsigned char *view_ = nullptr;
};

TEST_F(DebugView, ARegistrationKeepsOneEntryPerProcess) {
  // A smaller table left by an older tool is grown.
  int fd = shm_open(segment_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 120), 0);
  close(fd);
  long tableVariable = 0, capacityVariable = 0;
  ASSERT_EQ(kivDebugViewRegister(&tableVariable, &capacityVariable), 0);
  // Registering again from the same process must reuse its entry, which the count of 1 below
  // confirms.
  ASSERT_EQ(kivDebugViewRegister(&tableVariable, &capacityVariable), 0);
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(entriesOf(getpid()), 1);
  EXPECT_EQ(pidAt(0), (uint32_t)getpid());
  // An entry holds the addresses of the two variables, not their values.
  EXPECT_EQ(wordAt(0, kDebugViewOffTable), reinterpret_cast<uintptr_t>(&tableVariable));
  EXPECT_EQ(wordAt(0, kDebugViewOffCapacity), reinterpret_cast<uintptr_t>(&capacityVariable));
  struct stat st;
  ASSERT_EQ(stat(("/dev/shm" + segment_).c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GE(st.st_size, (off_t)kDebugViewSegmentSize);
  kivDebugViewUnregister();
  EXPECT_EQ(entriesOf(getpid()), 0);
  EXPECT_EQ(wordAt(0, kDebugViewOffTable), 0u);
}

TEST_F(DebugView, TheCheckingHeapRegistersWhileOpen) {
  kivMemSetChecking(1);
  ASSERT_EQ(kivMemInit(), 0);
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(entriesOf(getpid()), 1);
  // The table-address variable holds the live-block table.
  uintptr_t const *tableVariable =
      reinterpret_cast<uintptr_t const *>(wordAt(0, kDebugViewOffTable));
  uint32_t const *capacity = reinterpret_cast<uint32_t const *>(wordAt(0, kDebugViewOffCapacity));
  KivMemHandle h = 0;
  ASSERT_EQ(_KivMMAlloc(8, &h, 0, __FILE__, __LINE__), 0);
  EXPECT_EQ(*capacity, 512u);
  bool found = false;
  for (uint32_t i = 0; i < *capacity; ++i)
    found |= reinterpret_cast<uintptr_t const *>(*tableVariable)[i] == h;
  EXPECT_TRUE(found);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
  EXPECT_EQ(QdmmClose(__FILE__, __LINE__), 0);
  kivMemSetChecking(0);
  EXPECT_EQ(entriesOf(getpid()), 0);
  // The last user unlinks the segment and the mutex.
  EXPECT_FALSE(exists(segment_));
  EXPECT_FALSE(exists(ownMutex_));
}

// A child forked while its parent is registered shares the parent's use of
// the segment: the child letting go must not remove it.
TEST_F(DebugView, AForkedChildLeavesTheParentsRegistration) {
  long tableVariable = 0, capacityVariable = 0;
  ASSERT_EQ(kivDebugViewRegister(&tableVariable, &capacityVariable), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kivDebugViewUnregister();
    // _exit skips the atexit handlers and does not flush the output buffers copied from the
    // parent, which would print their text twice.
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  // Both results are saved before the parent unregisters, because that call removes the segment
  // they describe.
  bool kept = exists(segment_);
  int entries = kept && table() ? entriesOf(getpid()) : 0;
  kivDebugViewUnregister();
  EXPECT_TRUE(kept);
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(exists(segment_));
}

TEST_F(DebugView, TheEntryOfAKilledProcessIsReused) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  long tableVariable = 0, capacityVariable = 0;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The byte is written after the registration returns, so the parent's blocking read also tells
    // it that the entry is in place.
    char result = kivDebugViewRegister(&tableVariable, &capacityVariable) == 0 ? '1' : '0';
    if (write(ready[1], &result, 1) != 1) _exit(2);
    for (;;) pause();
  }
  char result = 0;
  ssize_t got = read(ready[0], &result, 1);
  // SIGKILL cannot be caught, so the child has no chance to unregister.
  kill(child, SIGKILL);
  int status = 0;
  // Until it is reaped, a killed child remains a zombie whose pid still exists, so the wait must
  // come before the parent registers.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1);
  EXPECT_EQ(result, '1');
  ASSERT_NE(table(), nullptr);
  EXPECT_EQ(pidAt(0), (uint32_t)child);  // the entry outlives its process

  ASSERT_EQ(kivDebugViewRegister(&tableVariable, &capacityVariable), 0);
  EXPECT_EQ(pidAt(0), (uint32_t)getpid());
  EXPECT_EQ(entriesOf(child), 0);
  kivDebugViewUnregister();
  close(ready[0]);
  close(ready[1]);
}

TEST_F(DebugView, AnEleventhProcessFindsNoEntryAndItsHeapStillWorks) {
  // ready carries each child's result to the parent; release carries no data and only keeps the
  // children alive until its write end closes.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  long tableVariable = 0, capacityVariable = 0;
  // One child at a time, so that no registration waits for another's.
  std::vector<pid_t> children;
  for (int i = 0; i < kDebugViewEntries; ++i) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child holding its own copy of the write end would never see end of file on release and
      // would wait forever.
      close(release[1]);
      char result = kivDebugViewRegister(&tableVariable, &capacityVariable) == 0 ? '1' : '0';
      if (write(ready[1], &result, 1) != 1) _exit(2);
      char byte;
      // The read blocks while the parent holds the write end and returns 0 once that is closed.
      while (read(release[0], &byte, 1) > 0) {
      }
      kivDebugViewUnregister();
      _exit(0);
    }
    children.push_back(child);
    char result = 0;
    ASSERT_EQ(read(ready[0], &result, 1), 1);
    EXPECT_EQ(result, '1');
  }
  close(release[0]);
  EXPECT_EQ(entriesOf(children[0]), 1);
  // Living children now occupy all kDebugViewEntries entries, so there is none to reuse and the
  // call must report an error.
  EXPECT_EQ(kivDebugViewRegister(&tableVariable, &capacityVariable), KIV_MM_ERROR);
  kivDebugViewUnregister();

  // The capture is created after the refused registration, so the check below is about what the
  // heap itself logs.
  LogCapture log;
  kivMemSetChecking(1);
  ASSERT_EQ(kivMemInit(), 0);
  KivMemHandle h = 0;
  void *p = nullptr;
  ASSERT_EQ(_KivMMAllocLocked(32, &h, &p, 1, __FILE__, __LINE__), 0);
  EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
  EXPECT_EQ(QdmmClose(__FILE__, __LINE__), 0);
  kivMemSetChecking(0);
  EXPECT_FALSE(log.contains("Problem :"));
  EXPECT_EQ(entriesOf(getpid()), 0);

  // Closing the last write end releases all the children at once. It has to come before the waits,
  // which would otherwise never return.
  close(release[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that failed to write its result exits with 2, and one ended by a signal has no exit
    // status, so both fail here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
