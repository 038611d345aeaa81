// A fake remote dispatcher for remote-publishing tests: a loopback listener
// on an ephemeral port that runs a script on each accepted connection, on a
// thread of its own, and the packet framing (8-byte headers: type 1, then
// the payload length, both little-endian; a packet under 32,767 bytes ends
// the message) written by hand.
#ifndef KIV_TEST_EVENTS_REMOTE_PEER_H
#define KIV_TEST_EVENTS_REMOTE_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace remote_peer {

inline bool sendAll(int fd, void const *data, size_t n) {
  char const *p = static_cast<char const *>(data);
  while (n > 0) {
    ssize_t const k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Reads n bytes, waiting at most ms for each piece; false on a close, an
// error or a wait that ran out.
inline bool recvAll(int fd, void *data, size_t n, int ms = 10000) {
  char *p = static_cast<char *>(data);
  while (n > 0) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, ms) <= 0) return false;
    ssize_t const k = ::recv(fd, p, n, 0);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

inline std::string header(uint32_t type, uint32_t length) {
  std::string h(8, '\0');
  for (int i = 0; i < 4; ++i) {
    h[i] = static_cast<char>((type >> (8 * i)) & 0xFF);
    h[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  return h;
}

// One message as packets.
inline std::string framed(std::string const &payload) {
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t const n = payload.size() - at < 32767 ? payload.size() - at : 32767;
    out += header(1, static_cast<uint32_t>(n));
    out.append(payload, at, n);
    at += n;
    if (n < 32767) break;
  }
  return out;
}

inline bool writeMessage(int fd, std::string const &payload) {
  std::string const bytes = framed(payload);
  return sendAll(fd, bytes.data(), bytes.size());
}

// Reads one message; raw gets the bytes as they came (headers included).
inline bool readMessage(int fd, std::string &payload, std::string *raw = nullptr, int ms = 10000) {
  payload.clear();
  for (;;) {
    unsigned char h[8];
    if (!recvAll(fd, h, 8, ms)) return false;
    uint32_t const n = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
    if (n > 32767) return false;
    std::string part(n, '\0');
    if (n > 0 && !recvAll(fd, &part[0], n, ms)) return false;
    if (raw != nullptr) {
      raw->append(reinterpret_cast<char *>(h), 8);
      raw->append(part);
    }
    payload += part;
    if (n < 32767) return true;
  }
}

// Waits until the other end closes (true) or ms pass (false).
inline bool waitForClose(int fd, int ms = 10000) {
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 50) <= 0) continue;
    ssize_t const k = ::recv(fd, buffer, sizeof buffer, 0);
    if (k <= 0) return true;
  }
  return false;
}

// The listener. The script gets the connection's descriptor and its number
// (0 for the first accepted); the peer closes the descriptor after it.
class FakePeer {
 public:
  using Script = std::function<void(int fd, int connection)>;

  explicit FakePeer(Script script, unsigned short port = 0) : script_(std::move(script)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listen_, 64);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { run(); });
  }
  ~FakePeer() { stop(); }
  FakePeer(FakePeer const &) = delete;
  FakePeer &operator=(FakePeer const &) = delete;

  void stop() {
    if (stopped_.exchange(true)) return;
    acceptor_.join();
    std::vector<std::thread> threads;
    {
      // Scripts still waiting on their connection see it end.
      std::lock_guard<std::mutex> g(mutex_);
      threads.swap(threads_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto &t : threads) t.join();
    ::close(listen_);
  }
  bool stopping() const { return stopped_.load(); }
  unsigned short port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  void run() {
    while (!stopped_.load()) {
      pollfd pfd{listen_, POLLIN, 0};
      if (::poll(&pfd, 1, 20) <= 0) continue;
      int const fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      int const n = accepted_.fetch_add(1);
      std::lock_guard<std::mutex> g(mutex_);
      open_.push_back(fd);
      threads_.emplace_back([this, fd, n] {
        script_(fd, n);
        std::lock_guard<std::mutex> g2(mutex_);
        for (size_t i = 0; i < open_.size(); ++i)
          if (open_[i] == fd) open_.erase(open_.begin() + static_cast<long>(i));
        ::close(fd);
      });
    }
  }

  Script script_;
  int listen_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopped_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<int> open_;
};

// A script that answers each request with reply (request) until the
// client closes.
inline FakePeer::Script answering(std::function<std::string(std::string const &)> reply) {
  return [reply](int fd, int) {
    std::string request;
    while (readMessage(fd, request, nullptr, 30000))
      if (!writeMessage(fd, reply(request))) return;
  };
}

}  // namespace remote_peer

#endif
