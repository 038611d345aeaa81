// Pipe primitives on POSIX: pipe(2) without close-on-exec, so that a child
// started with exec inherits the ends; reads and writes that resume after
// signals; writes that turn a missing reader into a code instead of a
// SIGPIPE that would end the host.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "native/_KivIPCPipes.h"
#include "native/_KivSigPipePosix.h"

namespace {

long writeCode(int error) {
  switch (error) {
    case EPIPE:
      return KIV_IPC_BROKEN_PIPE;
    case ENOMEM:
      return KIV_IPC_NO_MEMORY;
    case EFAULT:
      return KIV_IPC_BAD_ARGUMENT;
    default:
      return KIV_IPC_PIPE_FAILED;
  }
}

long readCode(int error) {
  switch (error) {
    case ENOMEM:
      return KIV_IPC_NO_MEMORY;
    case EFAULT:
      return KIV_IPC_BAD_ARGUMENT;
    default:
      return KIV_IPC_PIPE_FAILED;
  }
}

}  // namespace

long kivPipeMake(uint32_t size, int *readEnd, int *writeEnd) {
  int fds[2];
  if (pipe(fds) != 0) return KIV_IPC_PIPE_FAILED;
  if (size > 0 && size <= INT32_MAX) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size));
  *readEnd = fds[0];
  *writeEnd = fds[1];
  return KIV_IPC_OK;
}

long kivPipeCloseEnd(int *end) {
  if (*end < 0) {
    *end = -1;
    return KIV_IPC_OK;
  }
  int fd = *end;
  *end = -1;
  // On Linux the descriptor is gone even when close reports EINTR.
  return close(fd) == 0 || errno == EINTR ? KIV_IPC_OK : KIV_IPC_LOCK_FAILED;
}

long kivPipeWriteAll(int end, void const *head, size_t headLength, void const *data, size_t n) {
  KivSigPipeBlock block;
  iovec parts[2] = {{const_cast<void *>(head), headLength}, {const_cast<void *>(data), n}};
  iovec *iov = headLength ? parts : parts + 1;
  int count = headLength ? 2 : 1;
  size_t done = 0;
  int error = 0;
  while (count > 0 && (iov[0].iov_len > 0 || count > 1)) {
    if (iov[0].iov_len == 0) {
      ++iov;
      --count;
      continue;
    }
    ssize_t w = writev(end, iov, count);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = w < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(w);
    size_t left = static_cast<size_t>(w);
    while (count > 0 && left >= iov[0].iov_len) {
      left -= iov[0].iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov[0].iov_base = static_cast<char *>(iov[0].iov_base) + left;
      iov[0].iov_len -= left;
    }
  }
  block.wrote(error);
  if (error == 0) return KIV_IPC_OK;
  return done > 0 ? KIV_IPC_FULL : writeCode(error);
}

long kivPipeReadSome(int end, void *data, size_t n, size_t *got) {
  *got = 0;
  for (;;) {
    ssize_t r = read(end, data, n);
    if (r > 0) {
      *got = static_cast<size_t>(r);
      return KIV_IPC_OK;
    }
    if (r == 0) return KIV_IPC_EMPTY;
    if (errno != EINTR) return readCode(errno);
  }
}

long kivPipeReadAll(int end, void *data, size_t n) {
  auto *p = static_cast<unsigned char *>(data);
  size_t done = 0;
  while (done < n) {
    size_t got = 0;
    long code = kivPipeReadSome(end, p + done, n - done, &got);
    if (code != KIV_IPC_OK) return code;
    done += got;
  }
  return KIV_IPC_OK;
}

long kivPipeSkip(int end, size_t n) {
  unsigned char sink[4096];
  while (n > 0) {
    size_t piece = n < sizeof sink ? n : sizeof sink;
    long code = kivPipeReadAll(end, sink, piece);
    if (code != KIV_IPC_OK) return code;
    n -= piece;
  }
  return KIV_IPC_OK;
}

bool kivPipeIsPipe(int end) {
  struct stat st;
  return end >= 0 && fstat(end, &st) == 0 && S_ISFIFO(st.st_mode);
}

long kivPipeRedirect(int end, int which) {
  if (which == 1) {
    std::fflush(stdout);
    if (dup2(end, STDOUT_FILENO) < 0) return KIV_IPC_LOCK_FAILED;
    std::clearerr(stdout);
  } else {
    if (dup2(end, STDIN_FILENO) < 0) return KIV_IPC_LOCK_FAILED;
    std::clearerr(stdin);
  }
  return KIV_IPC_OK;
}
