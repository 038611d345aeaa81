// System calls of the record writer.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "core/KivLogSinkSystem.h"
#include "native/_KivSigPipePosix.h"

namespace {

// A log writer holds this across its whole write, and kivLogSetFile holds it while it swaps the
// descriptor. The old descriptor is therefore closed only after the last write that used it has
// ended.
pthread_mutex_t gWriter = PTHREAD_MUTEX_INITIALIZER;
// Held around localtime_r, so that no thread of the writer is inside the C
// library's time-zone lock when the process forks.
pthread_mutex_t gLocalTime = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t gForkOnce = PTHREAD_ONCE_INIT;
std::atomic<uint32_t> gForkGeneration{0};

// Both locks are held across the fork, so the forking thread, the one thread the child keeps, owns
// them there and can release them. The writer path gives gLocalTime back before it takes gWriter,
// so this order cannot deadlock with it.
void prepareFork() {
  pthread_mutex_lock(&gLocalTime);
  pthread_mutex_lock(&gWriter);
}
void parentAfterFork() {
  pthread_mutex_unlock(&gWriter);
  pthread_mutex_unlock(&gLocalTime);
}
void childAfterFork() {
  // A new generation makes each ThreadStamp copied into the child differ, so the next record reads
  // the process and thread IDs again.
  gForkGeneration.fetch_add(1, std::memory_order_relaxed);
  pthread_mutex_unlock(&gWriter);
  pthread_mutex_unlock(&gLocalTime);
}
// Both functions that lock these mutexes run this once beforehand, so the handlers exist before
// either lock is first held.
void registerFork() { pthread_atfork(prepareFork, parentAfterFork, childAfterFork); }

}  // namespace

int kivLogSysStderr() { return STDERR_FILENO; }

bool kivLogSysMayBreak(int fd) {
  struct stat st;
  // An unreadable descriptor counts as breakable, which costs no more than the SIGPIPE guard.
  if (fstat(fd, &st) != 0) return true;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

namespace {

int writeAll(int fd, char const *data, size_t n) {
  int error = 0;
  // A short write continues where it stopped: if 60 of 100 bytes go out, the next call gets data +
  // 60 and 40.
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Waits without a time limit until the descriptor takes bytes again. A poll that fails for
      // another reason than a signal ends the write with its error.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A write that takes 0 bytes sets no errno, so it ends as EIO rather than looping forever.
    error = w < 0 ? errno : EIO;
    break;
  }
  return error;
}

}  // namespace

int kivLogSysWrite(int fd, char const *data, size_t n, bool mayBreak) {
  if (!mayBreak) return writeAll(fd, data, n);
  // The guard has to exist before the first byte is written and must hear the result before it is
  // destroyed.
  KivSigPipeBlock block;
  int error = writeAll(fd, data, n);
  block.wrote(error);
  return error;
}

int kivLogSysOpen(char const *path, int *fd) {
  int f;
  do {
    f = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return errno;
  *fd = f;
  return 0;
}

void kivLogSysClose(int fd) {
  // Descriptors 0 to 2 stay open, even when open gave one of them to the log file.
  if (fd > STDERR_FILENO) close(fd);
}

void kivLogSysLock() {
  pthread_once(&gForkOnce, registerFork);
  pthread_mutex_lock(&gWriter);
}

void kivLogSysUnlock() { pthread_mutex_unlock(&gWriter); }

void kivLogSysNow(int64_t *seconds, int *milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  *seconds = static_cast<int64_t>(now.tv_sec);
  *milliseconds = static_cast<int>(now.tv_nsec / 1000000);
}

void kivLogSysLocalTime(int64_t seconds, char *out) {
  time_t t = static_cast<time_t>(seconds);
  tm local{};
  // Stays in place when the conversion fails, so the copy below has 19 characters either way.
  char text[64] = "0000-00-00 00:00:00";
  pthread_once(&gForkOnce, registerFork);
  pthread_mutex_lock(&gLocalTime);
  tm *converted = localtime_r(&t, &local);
  pthread_mutex_unlock(&gLocalTime);
  if (converted)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  memcpy(out, text, 19);
  out[19] = 0;
}

long kivLogSysPid() { return static_cast<long>(getpid()); }

long kivLogSysTid() { return static_cast<long>(syscall(SYS_gettid)); }

uint32_t kivLogSysForkGeneration() { return gForkGeneration.load(std::memory_order_relaxed); }

char const *kivLogSysEnv(char const *name) { return secure_getenv(name); }

void kivLogSysErrorText(int error, char *out, size_t size) {
  char buffer[128];
  // This is the GNU form, whose answer may point to a fixed text and not into buffer, so only the
  // answer is used.
  char const *text = strerror_r(error, buffer, sizeof buffer);
  std::snprintf(out, size, "%s", text ? text : "unknown error");
}
