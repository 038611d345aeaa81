// Socket primitives of the TCP/IP layer on BSD sockets: poll for waits,
// MSG_NOSIGNAL on every send, close-on-exec sockets, errno mapped onto the
// layer's error numbers where it occurs.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "native/_KivTCPIP.h"

namespace {

long lastError() { return _KivTCPIPErrorFromErrno(errno); }

long long monotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

static_assert(AF_INET == KIV_TCPIP_FAMILY_INET, "the family of an IPv4 socket address");
static_assert(sizeof(sockaddr_in) == sizeof(KivTcpSocketAddress), "an IPv4 socket address");

sockaddr_in nativeOf(KivTcpSocketAddress const *a) {
  sockaddr_in s;
  std::memset(&s, 0, sizeof s);
  s.sin_family = a->family;
  s.sin_port = a->port;
  s.sin_addr.s_addr = a->address;
  return s;
}

KivTcpSocketAddress portableOf(sockaddr_in const &s) {
  KivTcpSocketAddress a;
  a.family = s.sin_family;
  a.port = s.sin_port;
  a.address = s.sin_addr.s_addr;
  return a;
}

void cutName(char const *source, char *name) {
  size_t n = std::strlen(source);
  if (n > KIV_TCPIP_NAME_SIZE - 1) n = KIV_TCPIP_NAME_SIZE - 1;
  std::memcpy(name, source, n);
  name[n] = '\0';
}

}  // namespace

long _KivTCPIPErrorFromErrno(int error) {
  switch (error) {
#define KIV_TCPIP_ERRNO_CASE(id, errnoName, number, name) \
  case errnoName:                                         \
    return number;
#define KIV_TCPIP_ERRNO_NONE(id, number, name)
    KIV_TCPIP_ERROR_TABLE(KIV_TCPIP_ERRNO_CASE, KIV_TCPIP_ERRNO_NONE)
#undef KIV_TCPIP_ERRNO_CASE
#undef KIV_TCPIP_ERRNO_NONE
    case EPIPE:
      return KIV_TCPIP_ECONNABORTED;  // only sends see it: the connection is gone
    default:
      return error;
  }
}

long kivTcpSockOpen(int datagram, int *socketOut) {
  int s = datagram ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                   : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  *socketOut = s;
  return s < 0 ? lastError() : 0;
}

void kivTcpSockClose(int socket) {
  if (socket >= 0) ::close(socket);  // no retry after EINTR: the descriptor is gone on Linux
}

void kivTcpSockShutdown(int socket) {
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

long kivTcpSockSetReuse(int socket) {
  int on = 1;
  return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) ? lastError() : 0;
}

long kivTcpSockSetNoDelay(int socket, int on) {
  int value = on ? 1 : 0;
  return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) ? lastError() : 0;
}

long kivTcpSockSetNonBlocking(int socket, int on) {
  int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0) return lastError();
  int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && ::fcntl(socket, F_SETFL, wanted) < 0) return lastError();
  return 0;
}

long kivTcpSockBind(int socket, KivTcpSocketAddress const *address) {
  sockaddr_in a = nativeOf(address);
  return ::bind(socket, reinterpret_cast<sockaddr const *>(&a), sizeof a) ? lastError() : 0;
}

long kivTcpSockListen(int socket, int backlog) {
  return ::listen(socket, backlog) ? lastError() : 0;
}

long kivTcpSockAccept(int socket, int *accepted, KivTcpSocketAddress *peer) {
  for (;;) {
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    socklen_t length = sizeof from;
    int s = ::accept4(socket, reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC);
    if (s >= 0) {
      *accepted = s;
      *peer = portableOf(from);
      return 0;
    }
    if (errno != EINTR) {
      *accepted = -1;
      return lastError();
    }
  }
}

long kivTcpSockConnect(int socket, KivTcpSocketAddress const *address) {
  sockaddr_in a = nativeOf(address);
  if (::connect(socket, reinterpret_cast<sockaddr const *>(&a), sizeof a) == 0) return 0;
  // An interrupted connect goes on in the background, as one in progress.
  return errno == EINTR ? KIV_TCPIP_EINPROGRESS : lastError();
}

long kivTcpSockConnectResult(int socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length)) return lastError();
  return error ? _KivTCPIPErrorFromErrno(error) : 0;
}

long kivTcpSockWait(int socket, int readFlag, long long milliseconds, int *ready) {
  *ready = 0;
  struct pollfd p;
  p.fd = socket;
  p.events = readFlag ? POLLIN : POLLOUT;
  long long deadline = milliseconds >= 0 ? monotonicMs() + milliseconds : 0;
  long long left = milliseconds;
  for (;;) {
    int slice = left < 0 ? -1 : (left > INT_MAX ? INT_MAX : static_cast<int>(left));
    p.revents = 0;
    int r = ::poll(&p, 1, slice);
    if (r > 0) {
      if (p.revents & POLLNVAL) return KIV_TCPIP_EBADF;
      // Errors and hang-ups count as ready: the next call reports them.
      *ready = 1;
      return 0;
    }
    if (r < 0 && errno != EINTR) return lastError();
    if (milliseconds >= 0) {
      left = deadline - monotonicMs();
      if (left <= 0) return 0;
    }
  }
}

long kivTcpSockRecv(int socket, void *buffer, long length, int dontWait, long *count) {
  *count = 0;
  for (;;) {
    ssize_t n = ::recv(socket, buffer, static_cast<size_t>(length), dontWait ? MSG_DONTWAIT : 0);
    if (n >= 0) {
      *count = static_cast<long>(n);
      return 0;
    }
    if (errno != EINTR) return lastError();
  }
}

long kivTcpSockRecvFrom(int socket, void *buffer, long length, long *count,
                        KivTcpSocketAddress *sender) {
  *count = 0;
  for (;;) {
    struct sockaddr_in from;
    socklen_t fromLength = sizeof from;
    std::memset(&from, 0, sizeof from);
    ssize_t n = ::recvfrom(socket, buffer, static_cast<size_t>(length), 0,
                           reinterpret_cast<struct sockaddr *>(&from), &fromLength);
    if (n >= 0) {
      *count = static_cast<long>(n);
      if (sender) *sender = portableOf(from);
      return 0;
    }
    if (errno != EINTR) return lastError();
  }
}

long kivTcpSockSend(int socket, void const *data, long length, int dontWait, long *count) {
  *count = 0;
  int flags = MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0);
  for (;;) {
    ssize_t n = ::send(socket, data, static_cast<size_t>(length), flags);
    if (n >= 0) {
      *count = static_cast<long>(n);
      return 0;
    }
    if (errno != EINTR) return lastError();
  }
}

long kivTcpSockSendTo(int socket, void const *data, long length, KivTcpSocketAddress const *target,
                      long *count) {
  *count = 0;
  sockaddr_in to = nativeOf(target);
  for (;;) {
    ssize_t n = ::sendto(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr const *>(&to), sizeof to);
    if (n >= 0) {
      *count = static_cast<long>(n);
      return 0;
    }
    if (errno != EINTR) return lastError();
  }
}

long kivTcpSockLocalName(int socket, KivTcpSocketAddress *address) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t length = sizeof a;
  if (::getsockname(socket, reinterpret_cast<sockaddr *>(&a), &length)) return lastError();
  *address = portableOf(a);
  return 0;
}

long kivTcpSockServicePort(char const *name, char const *protocol, unsigned short *port) {
  struct servent entry;
  struct servent *found = nullptr;
  char buffer[1024];
  int r = ::getservbyname_r(name, protocol, &entry, buffer, sizeof buffer, &found);
  if (r != 0 || !found) return KIV_TCPIP_NO_SERVICE;
  *port = ntohs(static_cast<uint16_t>(found->s_port));
  return 0;
}

long kivTcpSockParseDotted(char const *text, uint32_t *address) {
  struct in_addr a;
  if (!text || ::inet_pton(AF_INET, text, &a) != 1) return KIV_TCPIP_NO_HOST;
  *address = ntohl(a.s_addr);
  return 0;
}

void kivTcpSockFormatDotted(uint32_t address, char *text) {
  struct in_addr a;
  a.s_addr = htonl(address);
  if (!::inet_ntop(AF_INET, &a, text, KIV_TCPIP_DOTTED_SIZE)) text[0] = '\0';
}

long kivTcpSockResolveName(char const *name, uint32_t *address) {
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo *list = nullptr;
  int r = ::getaddrinfo(name, nullptr, &hints, &list);
  if (r != 0 || !list) {
    if (list) ::freeaddrinfo(list);
    return KIV_TCPIP_NO_HOST;
  }
  long code = KIV_TCPIP_NO_HOST;
  for (struct addrinfo *p = list; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addr) {
      *address = ntohl(reinterpret_cast<struct sockaddr_in *>(p->ai_addr)->sin_addr.s_addr);
      code = 0;
      break;
    }
  }
  ::freeaddrinfo(list);
  return code;
}

long kivTcpSockMachineName(char *name) {
  char buffer[256];
  if (::gethostname(buffer, sizeof buffer)) return KIV_TCPIP_NO_HOST;
  buffer[sizeof buffer - 1] = '\0';
  if (!buffer[0]) return KIV_TCPIP_NO_HOST;
  cutName(buffer, name);
  return 0;
}

long kivTcpSockMachineAddress(uint32_t *address) {
  char buffer[256];
  if (::gethostname(buffer, sizeof buffer) == 0) {
    buffer[sizeof buffer - 1] = '\0';
    if (buffer[0] && kivTcpSockResolveName(buffer, address) == 0) return 0;
  }
  struct ifaddrs *list = nullptr;
  if (::getifaddrs(&list)) return KIV_TCPIP_NO_HOST;
  long code = KIV_TCPIP_NO_HOST;
  for (struct ifaddrs *p = list; p; p = p->ifa_next) {
    if (p->ifa_addr && p->ifa_addr->sa_family == AF_INET) {
      *address = ntohl(reinterpret_cast<struct sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr);
      code = 0;
      break;
    }
  }
  ::freeifaddrs(list);
  return code;
}

bool kivTcpSockIsOwnAddressText(char const *text) {
  struct ifaddrs *list = nullptr;
  if (!text || ::getifaddrs(&list)) return false;
  bool found = false;
  for (struct ifaddrs *p = list; p && !found; p = p->ifa_next) {
    if (p->ifa_addr && p->ifa_addr->sa_family == AF_INET) {
      char dotted[KIV_TCPIP_DOTTED_SIZE];
      kivTcpSockFormatDotted(
          ntohl(reinterpret_cast<struct sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr), dotted);
      found = ::strcasecmp(dotted, text) == 0;
    }
  }
  ::freeifaddrs(list);
  return found;
}

long kivTcpSockAddressName(uint32_t address, char *name) {
  struct sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  char host[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<struct sockaddr *>(&a), sizeof a, host, sizeof host, nullptr,
                    0, NI_NAMEREQD))
    return KIV_TCPIP_NO_HOST;
  cutName(host, name);
  return 0;
}

long _KivTCPIPWaitReadable(int const *sockets, uint32_t count, long milliseconds,
                           unsigned char *ready) {
  if (count > 0 && (!sockets || !ready)) return KIV_TCPIP_BAD_ARGUMENT;
  for (uint32_t i = 0; i < count; ++i) ready[i] = 0;
  std::vector<pollfd> fds(count);
  for (uint32_t i = 0; i < count; ++i) {
    fds[i].fd = sockets[i];
    fds[i].events = POLLIN;
    fds[i].revents = 0;
  }
  int slice =
      milliseconds < 0 ? -1 : (milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds));
  int r = ::poll(fds.data(), static_cast<nfds_t>(count), slice);
  if (r < 0) return errno == EINTR ? KIV_TCPIP_WAIT_INTERRUPTED : KIV_TCPIP_WAIT_FAILED;
  for (uint32_t i = 0; r > 0 && i < count; ++i)
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ready[i] = 1;
  return 0;
}

long _KivTCPIPPending(_KIV_TCP_CONNBLK *record, long *count) {
  if (count) *count = 0;
  if (!record || !count) return KIV_TCPIP_BAD_ARGUMENT;
  if (record->socket < 0) return KIV_TCPIP_NO_SOCKET;
  int pending = 0;
  if (::ioctl(record->socket, FIONREAD, &pending) != 0) return lastError();
  *count = pending;
  return 0;
}
