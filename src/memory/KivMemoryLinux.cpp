/*
 * Holds the memory code's platform calls, built on POSIX and the C library. A load-time
 * constructor registers fork handlers for the one lock kept here, so a fork waits until no other
 * thread holds it. The file calls are meant to run in sequence: open, lock, write, then unlock and
 * close on the same descriptor.
 */
#include "memory/KivMemoryLinux.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "memory/_KivMM.h"

namespace {

pthread_mutex_t gCountsLock = PTHREAD_MUTEX_INITIALIZER;

// A forked child has only the forking thread: the lock must not be held by
// one that is gone.
void forkPrepare() { pthread_mutex_lock(&gCountsLock); }
void forkParent() { pthread_mutex_unlock(&gCountsLock); }
// The child makes the mutex afresh instead of unlocking it; forkPrepare held it, so the guarded
// list was not mid-change.
void forkChild() { pthread_mutex_init(&gCountsLock, nullptr); }

__attribute__((constructor)) void kivMemLinuxLoad() {
  pthread_atfork(forkPrepare, forkParent, forkChild);
}

}  // namespace

void kivMemCountsLock() { pthread_mutex_lock(&gCountsLock); }
void kivMemCountsUnlock() { pthread_mutex_unlock(&gCountsLock); }

uint32_t kivMemProcessId() { return static_cast<uint32_t>(::getpid()); }

bool kivMemProcessGone(uint32_t pid) {
  // Signal 0 only probes. A refusal such as EPERM still means that the process exists.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int kivMemFileOpenAppend(char const *name) {
  return ::open(name, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int kivMemFileLock(int fd, long waitMs) {
  // Counts sleeps, not clock time: waitMs 100 gives 51 tries with 50 pauses between them, and 0
  // tries once.
  for (long waited = 0;; waited += 2) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) return error;
    if (waited >= waitMs) return error;
    struct timespec pause = {0, 2 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

void kivMemFileUnlockClose(int fd) {
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

void kivMemFileWrite(int fd, char const *data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A write may take only part of the data; the loop goes on from there.
    data += n;
    length -= static_cast<size_t>(n);
  }
}

int kivMemLocalTime(std::tm *out) {
  time_t now = ::time(nullptr);
  return ::localtime_r(&now, out) != nullptr ? 0 : errno;
}

int kivMemBacktrace(void **frames, int count) { return ::backtrace(frames, count); }

long kivMemSymbolOf(void const *address, char const **name, uintptr_t *start) {
  Dl_info info;
  if (!::dladdr(address, &info) || !info.dli_sname || !info.dli_saddr) return KIV_MM_ERROR;
  *name = info.dli_sname;
  *start = reinterpret_cast<uintptr_t>(info.dli_saddr);
  return 0;
}
