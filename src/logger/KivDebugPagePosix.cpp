// The debugger page's sockets, event counter, randomness and clock.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "logger/KivDebugPageSystem.h"

int kivPageListen(unsigned short port, int *fd, unsigned short *bound) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return errno;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 32) != 0) {
    int error = errno;
    close(s);
    return error;
  }
  socklen_t length = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
    int error = errno;
    close(s);
    return error;
  }
  *fd = s;
  *bound = ntohs(a.sin_port);
  return 0;
}

int kivPageAccept(int listening) {
  for (;;) {
    int c = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c >= 0) return c;
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return -1;
  }
}

int kivPageEventOpen(int *fd) {
  int e = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (e < 0) return errno;
  *fd = e;
  return 0;
}

void kivPageEventSignal(int fd) {
  uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void kivPageEventDrain(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

void kivPageWait(int const *fds, bool const *wantWrite, size_t n, int timeoutMs, bool *ready) {
  std::vector<pollfd> p(n);
  for (size_t i = 0; i < n; ++i) {
    p[i].fd = fds[i];
    p[i].events = static_cast<short>(POLLIN | (wantWrite[i] ? POLLOUT : 0));
    p[i].revents = 0;
  }
  int r = poll(p.data(), static_cast<nfds_t>(n), timeoutMs);
  for (size_t i = 0; i < n; ++i) ready[i] = r > 0 && p[i].revents != 0;
}

long kivPageRecv(int fd, char *buffer, size_t size) {
  for (;;) {
    ssize_t n = recv(fd, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
    return -2;
  }
}

long kivPageSend(int fd, char const *data, size_t size) {
  for (;;) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -2;
  }
}

void kivPageClose(int fd) {
  if (fd >= 0) close(fd);
}

int kivPageRandom(unsigned char *out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<size_t>(r);
  }
  return 0;
}

int64_t kivPageNowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void kivPageNameThread(char const *name) { prctl(PR_SET_NAME, name, 0, 0, 0); }

void kivPageErrorText(int error, char *out, size_t size) {
  if (size == 0) return;
  char const *text = strerror_r(error, out, size);
  if (text != out) {
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
  }
}
