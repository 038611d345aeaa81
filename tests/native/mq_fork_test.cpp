// Cross-process message queues (kind 2) between this process and a child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <inttypes.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "native/ProcessTestSupport.h"
#include "native/_KivIPC.h"

namespace {

// Tests queues in shared memory from three sides: through the channel calls, from a forked child,
// and by mapping the block by name and reading or changing its bytes. Each test takes its own
// salt, so its queue ID and the object names built from it do not clash with those of the other
// tests. A queue must be created before its block can be mapped, and the names must be gone after
// the last close.
uint32_t queueId(uint32_t salt) { return processNumber(0x51000000u, salt); }

std::string name(char const *prefix, uint32_t id) {
  char text[64];
  std::snprintf(text, sizeof text, "/%s%08" PRIX32, prefix, id);
  return text;
}

// A failure other than "no such name" is recorded as a test failure, so that it is not mistaken
// for a missing name.
bool nameExists(std::string const &n) {
  int fd = shm_open(n.c_str(), O_RDONLY, 0);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  EXPECT_EQ(errno, ENOENT) << n;
  return false;
}

// The block as a process that maps the shared memory by name sees it.
struct OutsideView {
  // Stays null if the open or the mapping fails. Tests check it before using the offsets, since
  // u32 and put32 do no checks of their own.
  uint8_t *b = nullptr;
  size_t size = 0;
  explicit OutsideView(uint32_t id) {
    int fd = shm_open(name("TQVNMEM_", id).c_str(), O_RDWR, 0);
    if (fd < 0) return;
    struct stat st;
    fstat(fd, &st);
    size = static_cast<size_t>(st.st_size);
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (p != MAP_FAILED) b = static_cast<uint8_t *>(p);
  }
  ~OutsideView() {
    if (b) munmap(b, size);
  }
  uint32_t u32(size_t at) const {
    // Put together byte by byte, lowest first, because fields such as those at 22 and 26 are not
    // aligned to four bytes. The top byte is widened first so that its shift does not reach the
    // sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Receives one message, retrying while the channel is empty (hang guard 10 s).
long receiveWaiting(KivIPCHandle &h, std::string *out) {
  char buffer[256];
  double until = now() + 10;
  for (;;) {
    uint32_t count = 0;
    long code = _KivIPCReceive(&h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, 1000);
    // Any code but "empty" ends the wait, including errors, and the text is then left empty. After
    // 10 seconds even "empty" is returned.
    if (code != KIV_IPC_EMPTY || now() > until) {
      out->assign(buffer, code == 0 ? count : 0);
      return code;
    }
    timespec t{0, 1000000};
    nanosleep(&t, nullptr);
  }
}

int waitChild(pid_t pid) { return exitCodeOf(pid); }

TEST(SharedQueueFork, LayoutSeenFromOutside) {
  uint32_t id = queueId(1);
  uintptr_t d = id;
  KivIPCHandle h = 0;
  ASSERT_EQ(_KivIPCCreate(2, 0, 1, 1, 1024, 15, nullptr, 0, &d, &h), 0);
  EXPECT_EQ(d, id) << "the ID is the descriptor";
  {
    OutsideView v(id);
    ASSERT_NE(v.b, nullptr);
    // 46 bytes come before the ring, 1024 belong to the ring and 8 follow it: 46 + 1024 + 8 =
    // 1078. The ring's record starts at 26 and has five 4-byte fields, so it ends at 46.
    ASSERT_EQ(v.size, 1078u);
    uint8_t const head[12] = {0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                              0x01, 0x00, 0x00, 0x04, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(v.b, head, 12), 0);
    EXPECT_EQ(v.u32(12), id);
    EXPECT_EQ(v.u32(16), 0u);
    EXPECT_EQ(v.b[20] | (v.b[21] << 8), 8);
    EXPECT_EQ(v.u32(22), 0u);
    uint32_t const record[5] = {46, 1024, 46, 46, 1024};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v.u32(26 + 4 * i), record[i]) << i;
    uint8_t const prefix[8] = {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(v.b + 1070, prefix, 8), 0);
  }
  EXPECT_EQ(_KivIPCClose(&h, -1), 0);
}

TEST(SharedQueueFork, SecondCreateOfAnIdInUseFails) {
  uint32_t id = queueId(2);
  uintptr_t d = id;
  KivIPCHandle first = 0, second = 7;
  ASSERT_EQ(_KivIPCCreate(2, 1, 1, 1, 256, 15, nullptr, 0, &d, &first), 0);
  ASSERT_EQ(_KivIPCSend(&first, 0, 0, "kept", 4, nullptr, nullptr, 15), 0);
  uintptr_t d2 = id;
  EXPECT_EQ(_KivIPCCreate(2, 1, 1, 1, 256, 15, nullptr, 0, &d2, &second), KIV_IPC_EXISTS);
  // The handle held 7 before, so the failed create must have cleared it.
  EXPECT_EQ(second, 0u);
  EXPECT_TRUE(nameExists(name("TQVNMEM_", id))) << "the first queue's names stay";
  EXPECT_TRUE(nameExists(name("TQV_MUTEX_", id)));
  std::string got;
  EXPECT_EQ(receiveWaiting(first, &got), 0);
  EXPECT_EQ(got, "kept");
  EXPECT_EQ(_KivIPCClose(&first, -1), 0);
}

TEST(SharedQueueFork, TwoProcessesExchangeAndTheLastCloseRemovesTheNames) {
  uint32_t id = queueId(3);
  uintptr_t d = id;
  KivIPCHandle h = 0;
  ASSERT_EQ(_KivIPCCreate(2, 1, 2, 1, 512, 15, "hi", 2, &d, &h), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child reports by exit code, with a number for each step that can fail. It leaves through
  // _exit so that it does not go on to run the test program's remaining tests or its exit
  // handlers.
  if (pid == 0) {
    KivIPCHandle c = 0;
    char user[8] = {};
    unsigned short length = sizeof user;
    long duplex = 0, connections = 0;
    if (_KivIPCOpen(id, 2, 1000, user, &length, &c, nullptr, &connections, nullptr, &duplex) != 0)
      _exit(1);
    if (std::string(user, length) != "hi" || duplex != 2 || connections != 1) _exit(2);
    std::string got;
    if (receiveWaiting(c, &got) != 0 || got != "ping") _exit(3);
    uint32_t sender = 5;
    if (_KivIPCSend(&c, 0, 0, "pong", 4, &sender, nullptr, 1000) != 0) _exit(4);
    _exit(_KivIPCClose(&c, 1000) == 0 ? 0 : 5);
  }
  ASSERT_EQ(_KivIPCSend(&h, 0, 0, "ping", 4, nullptr, nullptr, 1000), 0);
  std::string got;
  EXPECT_EQ(receiveWaiting(h, &got), 0);
  EXPECT_EQ(got, "pong");
  // Waiting for the child means that its handle is closed, which makes the close below the last
  // one.
  EXPECT_EQ(waitChild(pid), 0);
  EXPECT_TRUE(nameExists(name("TQVNMEM_", id)));
  EXPECT_EQ(_KivIPCClose(&h, -1), 0);
  EXPECT_FALSE(nameExists(name("TQVNMEM_", id)));
  EXPECT_FALSE(nameExists(name("TQV_MUTEX_", id)));
}

TEST(SharedQueueFork, ForgedBlockIsRefusedWithoutACrash) {
  uint32_t id = queueId(4);
  uintptr_t d = id;
  KivIPCHandle h = 0, other = 0;
  ASSERT_EQ(_KivIPCCreate(2, 1, 1, 1, 256, 15, nullptr, 0, &d, &h), 0);
  OutsideView v(id);
  ASSERT_NE(v.b, nullptr);

  v.put32(8, 0x7FFFFFF0u);  // ring size
  EXPECT_EQ(_KivIPCOpen(id, 2, 1000, nullptr, nullptr, &other, nullptr, nullptr, nullptr, nullptr),
            KIV_IPC_DAMAGED);
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(_KivIPCSend(&h, 0, 0, "x", 1, nullptr, nullptr, 15), KIV_IPC_DAMAGED);
  // Restores the true ring size, 272, so that the next step tests only its own damaged field.
  v.put32(8, 256 + 16);

  // The fifth field of the record, at 26 + 16 = 42, counts free bytes; 300 is more than the ring's
  // 272.
  v.put32(26 + 16, 300);  // free bytes above the ring size
  EXPECT_EQ(_KivIPCSend(&h, 0, 0, "x", 1, nullptr, nullptr, 15), KIV_IPC_DAMAGED);
  v.put32(26 + 16, 272);

  ASSERT_EQ(_KivIPCSend(&h, 0, 0, "body", 4, nullptr, nullptr, 15), 0);
  // The first message begins where the ring does, at 46, and its body length lies 12 bytes further
  // on.
  v.put32(46 + 12, 0xFFFFFF00u);  // body length
  char buffer[64];
  uint32_t count = 9, id2 = 0;
  EXPECT_EQ(_KivIPCReceive(&h, 0, 0, buffer, sizeof buffer, &count, nullptr, &id2, 15),
            KIV_IPC_DAMAGED);
  EXPECT_EQ(count, 0u);
  v.put32(46 + 12, 4);
  // The refused receive did not use up the message: with its length restored, it arrives whole.
  EXPECT_EQ(_KivIPCReceive(&h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, 15), 0);
  EXPECT_EQ(std::string(buffer, count), "body");

  v.put32(12, id ^ 1);  // another ID at offset 12
  EXPECT_EQ(_KivIPCOpen(id, 2, 1000, nullptr, nullptr, &other, nullptr, nullptr, nullptr, nullptr),
            KIV_IPC_DAMAGED);
  v.put32(12, id);
  EXPECT_EQ(_KivIPCClose(&h, -1), 0);
}

TEST(SharedQueueFork, BlockWrittenDuringTransfersIsNeverReadOutsideIt) {
  // A process writes ring starts and offsets far outside the block while
  // this one sends and receives: every value is checked as it is used.
  uint32_t id = queueId(6);
  uintptr_t d = id;
  KivIPCHandle h = 0;
  ASSERT_EQ(_KivIPCCreate(2, 1, 1, 1, 256, 15, nullptr, 0, &d, &h), 0);
  OutsideView v(id);
  ASSERT_NE(v.b, nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The record of an empty ring of 272 bytes, used by the child after each damaging write and by
  // the parent at the end.
  uint32_t const good[5] = {46, 272, 46, 46, 272};
  if (pid == 0) {
    for (uint32_t i = 0; i < 400000; ++i) {
      // Damages one field at a time, in turn, and then restores all five, so the parent meets both
      // good and bad values.
      v.put32(26 + 4 * (i % 5), 0x7FFFFF00u + (i & 0xFF));
      for (int f = 0; f < 5; ++f) v.put32(26 + 4 * f, good[f]);
    }
    _exit(0);
  }
  char buffer[300] = {};
  int status = 0;
  pid_t ended = 0;
  // The codes are ignored because any of them may come up while the block changes. The test is
  // that this process survives. The loop ends with the child or after two million rounds, and the
  // blocking wait below then collects the child.
  for (int i = 0; i < 2000000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i) {
    uint32_t count = 0;
    _KivIPCSend(&h, 0, 0, buffer, static_cast<uint32_t>(i % 100), nullptr, nullptr, 1000);
    _KivIPCReceive(&h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, 1000);
  }
  if (ended == 0) ended = waitpid(pid, &status, 0);
  EXPECT_EQ(ended, pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The writes may have left any mix of old and new offsets: start empty.
  for (int f = 0; f < 5; ++f) v.put32(26 + 4 * f, good[f]);
  ASSERT_EQ(_KivIPCSend(&h, 0, 0, "after", 5, nullptr, nullptr, 15), 0);
  std::string got;
  EXPECT_EQ(receiveWaiting(h, &got), 0);
  EXPECT_EQ(got, "after");
  EXPECT_EQ(_KivIPCClose(&h, -1), 0);
}

TEST(SharedQueueFork, OpenWithoutAQueue) {
  KivIPCHandle h = 0;
  EXPECT_NE(
      _KivIPCOpen(queueId(5), 2, 15, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(h, 0u);
  uintptr_t d = 0;
  EXPECT_EQ(_KivIPCCreate(2, 0, 1, 1, 64, 15, nullptr, 0, &d, &h), KIV_IPC_BAD_ARGUMENT)
      << "ID 0 names no queue";
}

}  // namespace
