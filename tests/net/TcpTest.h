// Shared by the TCP stream tests: a fixture with the stream and TCP classes
// registered, a plain listening socket on 127.0.0.1 that plays the peer,
// plain-socket helpers for the peer's side, a log capture that keeps
// levels, and a recording sniffer.
#ifndef KIV_TEST_NET_TCP_TEST_H
#define KIV_TEST_NET_TCP_TEST_H

#include <KivFactory.h>
#include <KivIOStreamSniffer.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivTCPBufferStream.h>
#include <KivTCPClient.h>
#include <KivTCPPacketStream.h>
#include <KivTCPStream.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/KivLogSink.h"
#include "io/KivIOInternals.h"
#include "net/KivTCPContext.h"
#include "net/KivTCPStreamInternals.h"
#include "support/ErrorsTest.h"
#include "support/StringText.h"
#include "text/KivRStringBuffer.h"

// Every log record with its level.
class LevelLog {
 public:
  struct Line {
    int level;
    std::string text;
  };
  LevelLog() { previous_ = kivLogSetSink(&LevelLog::sink, this, &previousContext_); }
  ~LevelLog() { kivLogSetSink(previous_, previousContext_, nullptr); }
  LevelLog(LevelLog const &) = delete;
  LevelLog &operator=(LevelLog const &) = delete;

  // Records whose text is exactly text (at level, or at any level for -1).
  int count(std::string const &text, int level = -1) const {
    std::lock_guard<std::mutex> guard(mutex_);
    int n = 0;
    for (auto const &l : lines_) n += l.text == text && (level < 0 || l.level == level);
    return n;
  }
  // Records of the TCP classes at level or more severe (lines of the other
  // parts of the library, such as start-up, are left out).
  int countAtMost(int level) const {
    std::lock_guard<std::mutex> guard(mutex_);
    int n = 0;
    for (auto const &l : lines_) n += l.level <= level && tcpLine(l.text);
    return n;
  }
  int tcpLines() const { return countAtMost(KIV_LOG_DEBUG); }
  std::string dump() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::string s;
    for (auto const &l : lines_) s += std::to_string(l.level) + ": " + l.text + "\n";
    return s;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    lines_.clear();
  }

 private:
  static bool tcpLine(std::string const &text) {
    for (char const *word : {"TCP", "packet", "Packet", "Line ", "SSL", "connection"})
      if (text.find(word) != std::string::npos) return true;
    return false;
  }
  static void sink(int level, char const *text, void *context) {
    auto *self = static_cast<LevelLog *>(context);
    std::lock_guard<std::mutex> guard(self->mutex_);
    self->lines_.push_back({level, text});
  }
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  KivLogSinkFunc previous_;
  void *previousContext_ = nullptr;
};

// What a sniffer saw: 'r' or 'w' and the bytes, in order.
class RecordingSniffer : public KivIOStreamSniffer {
 public:
  struct Seen {
    char kind;
    std::string bytes;
  };
  void onRead(signed char *bytes, long count) override { add('r', bytes, count); }
  void onWrite(signed char *bytes, long count) override {
    if (onWriteCheck) onWriteCheck();
    add('w', bytes, count);
  }
  std::vector<Seen> seen() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return seen_;
  }
  std::string all(char kind) const {
    std::string s;
    for (auto const &e : seen())
      if (e.kind == kind) s += e.bytes;
    return s;
  }
  std::function<void()> onWriteCheck;

 private:
  void add(char kind, signed char *bytes, long count) {
    std::lock_guard<std::mutex> guard(mutex_);
    seen_.push_back(
        {kind, std::string(reinterpret_cast<char *>(bytes), static_cast<size_t>(count))});
  }
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

namespace tcptest {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void noDelay(int s) {
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Whether fd becomes readable (data or the end) within milliseconds.
inline bool readable(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, milliseconds) == 1;
}

inline bool sendAll(int fd, std::string const &bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Up to n bytes, waiting at most milliseconds for each piece.
inline std::string recvUpTo(int fd, size_t n, int milliseconds = 10000) {
  std::string out;
  char chunk[65536];
  while (out.size() < n && readable(fd, milliseconds)) {
    size_t want = std::min(sizeof chunk, n - out.size());
    ssize_t got = recv(fd, chunk, want, 0);
    if (got <= 0) break;
    out.append(chunk, static_cast<size_t>(got));
  }
  return out;
}

// Everything until the peer's close (or a pause of milliseconds).
inline std::string recvToEnd(int fd, int milliseconds = 10000) {
  return recvUpTo(fd, static_cast<size_t>(-1), milliseconds);
}

// Whether the next thing on fd is the peer's close (within milliseconds).
inline bool closedByPeer(int fd, int milliseconds = 10000) {
  if (!readable(fd, milliseconds)) return false;
  char c;
  return recv(fd, &c, 1, MSG_PEEK) == 0;
}

// Closes with a reset instead of a FIN.
inline void resetClose(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd);
}

inline std::string header(uint32_t type, uint32_t length) {
  std::string h(8, '\0');
  for (int i = 0; i < 4; ++i) {
    h[i] = static_cast<char>((type >> (8 * i)) & 0xFF);
    h[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  return h;
}

inline std::string packet(std::string const &payload, uint32_t type = 1) {
  return header(type, static_cast<uint32_t>(payload.size())) + payload;
}

// A message as packets of 32,767 bytes and a shorter last one.
inline std::string message(std::string const &bytes) {
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t n = std::min<size_t>(32767, bytes.size() - at);
    out += packet(bytes.substr(at, n));
    at += n;
    if (n < 32767) return out;
  }
}

inline std::string pattern(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

// A listening socket on 127.0.0.1 at a port of the system's choice.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd_, 16);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  Listener(Listener const &) = delete;
  Listener &operator=(Listener const &) = delete;
  int port() const { return port_; }
  int fd() const { return fd_; }
  // The next connection, or -1 when none comes within milliseconds.
  int accept(int milliseconds = 10000) {
    if (!readable(fd_, milliseconds)) return -1;
    int s = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s >= 0) noDelay(s);
    return s;
  }
  void stop() {
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 where nobody listens.
inline int deadPort() {
  Listener l;
  int p = l.port();
  l.stop();
  return p;
}

}  // namespace tcptest

class TcpTest : public ErrorsTest {
 protected:
  void SetUp() override {
    ErrorsTest::SetUp();
    kivStreamClassesRegister();
    kivTcpClassesRegister();
    if (KivFactory::getObjectStatic(kivClassStringBuffer, 0L).getRealObj() == nullptr) {
      KivFactory::registerInternalClass(new KivStringBuffer(), new KivRStringBuffer());
      registeredBuffer_ = true;
    }
  }
  void TearDown() override {
    for (int fd : peers_)
      if (fd >= 0) close(fd);
    for (long id :
         {kivClassTCPBufferStream, kivClassTCPPacketStream, kivClassTCPStream, kivClassTCPClient,
          kivClassStringBufferIOStream, kivClassBinary, kivClassIOStream})
      KivFactory::unregisterClass(id);
    if (registeredBuffer_) KivFactory::unregisterClass(kivClassStringBuffer);
    ErrorsTest::TearDown();
  }

  static KivTCPClient newClient() {
    return KivTCPClient(KivFactory::getObjectStatic(kivClassTCPClient, 0L));
  }

  // A stream of the type connected to the listener, and the peer's socket
  // (closed by TearDown unless the test closed it and set it to -1).
  KivTCPStream connect(long type, long timeout, int *peer) {
    KivTCPClient client = newClient();
    client.setPort(listener.port());
    client.setTCPStreamType(type);
    KivTCPStream s = client.openStream(1, timeout);
    *peer = s.getRealObj() != nullptr ? listener.accept() : -1;
    peers_.push_back(*peer);
    return s;
  }
  KivTCPPacketStream connectPacket(long timeout, int *peer) {
    return KivTCPPacketStream(connect(kivClassTCPPacketStream, timeout, peer));
  }
  KivTCPBufferStream connectBuffered(long timeout, int *peer) {
    return KivTCPBufferStream(connect(kivClassTCPBufferStream, timeout, peer));
  }
  // Forgets a peer socket the test closed itself.
  void closed(int fd) {
    for (int &p : peers_)
      if (p == fd) p = -1;
  }

  static std::string readAll(KivIOStream const &s, long per = 4096) {
    std::string out;
    std::vector<signed char> chunk(static_cast<size_t>(per));
    for (;;) {
      long n = s.read(chunk.data(), 0, per);
      if (n <= 0) break;
      out.append(reinterpret_cast<char *>(chunk.data()), static_cast<size_t>(n));
    }
    return out;
  }
  static void writeBytes(KivIOStream const &s, std::string const &bytes) {
    std::vector<signed char> copy(bytes.begin(), bytes.end());
    s.write(copy.data(), 0, static_cast<long>(copy.size()));
  }

  tcptest::Listener listener;
  LevelLog log;

 private:
  std::vector<int> peers_;
  bool registeredBuffer_ = false;
};

#endif
