// 64-byte request and response on the loopback address against one echo
// peer, no delay on both ends: the native layer's send and receive-all
// against plain blocking send and recv. Items per second are round trips.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "native/_KivTCPIP.h"

namespace {

constexpr int kMessage = 64;

// TCP may deliver one message in pieces, say 40 bytes and then 24, so the loop reads on until
// length bytes are there. A peer that closes (0) and an error both give false.
bool recvExactly(int s, char *buffer, int length) {
  int got = 0;
  while (got < length) {
    ssize_t n = recv(s, buffer + got, static_cast<size_t>(length - got), 0);
    if (n <= 0) return false;
    got += static_cast<int>(n);
  }
  return true;
}

bool sendExactly(int s, char const *data, int length) {
  int sent = 0;
  while (sent < length) {
    // With MSG_NOSIGNAL a vanished peer shows up as a failed send instead of a SIGPIPE that would
    // end the process.
    ssize_t n = send(s, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<int>(n);
  }
  return true;
}

void noDelay(int s) {
  int on = 1;
  // Otherwise Nagle's algorithm could hold back a small message while earlier data is
  // unacknowledged, and the delay would hide the cost being measured.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A plain echo peer on 127.0.0.1 serving one connection.
class EchoPeer {
 public:
  EchoPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one; getsockname below reads
    // back which.
    bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener_, 1);
    socklen_t length = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length);
    port_ = ntohs(a.sin_port);
    // The socket is already listening, so a client may connect as soon as the constructor returns,
    // even before this thread reaches accept. The thread uses members of this object, which must
    // therefore stay in place until the join.
    thread_ = std::thread([this] {
      int s = accept(listener_, nullptr, nullptr);
      if (s < 0) return;
      noDelay(s);
      char buffer[kMessage];
      // Echoes until the client closes its end or a transfer fails.
      while (recvExactly(s, buffer, kMessage) && sendExactly(s, buffer, kMessage)) {
      }
      close(s);
    });
  }
  ~EchoPeer() {
    shutdown(listener_, SHUT_RDWR);  // wakes an accept that nobody served
    // The thread serves until its client closes, so a benchmark must close its own socket before
    // the peer goes out of scope, or this join would block. The listener is closed only after the
    // join, when the thread can't be using it.
    thread_.join();
    close(listener_);
  }
  unsigned short port() const { return port_; }

 private:
  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
};

void BM_NativeRoundTrip(benchmark::State &state) {
  EchoPeer peer;
  KivMemHandle context = 0;
  _KIV_TCP_CONNBLK record;
  // The steps run in order and stop at the first non-zero result, so no delay is only set on a
  // connection that was made.
  if (_KivTCPIPLoad(nullptr, nullptr, &context) ||
      _KivTCPIPConnect(context, "127.0.0.1", peer.port(), 2, static_cast<long>(state.range(0)), 0,
                       &record) ||
      _KivTCPIPSetNoDelay(&record, 1)) {
    state.SkipWithError("no connection");
    if (record.socket >= 0) _KivTCPIPClose(&record);
    _KivTCPIPUnload(&context);
    return;
  }
  char request[kMessage];
  char response[kMessage];
  std::memset(request, 'r', sizeof request);
  for (auto _ : state) {
    long count = 0;
    if (_KivTCPIPSend(&record, request, kMessage, &count) ||
        _KivTCPIPRecvAll(&record, response, kMessage, &count)) {
      state.SkipWithError("transfer failed");
      // Leaves the loop but still reaches the close below, which the peer's thread waits for.
      break;
    }
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations());
  _KivTCPIPClose(&record);
  _KivTCPIPUnload(&context);
}
// Much of a round trip is spent waiting for the peer, which processor time would not show.
BENCHMARK(BM_NativeRoundTrip)->ArgName("timeout")->Arg(-1)->Arg(20)->UseRealTime();

void BM_PlainRoundTrip(benchmark::State &state) {
  EchoPeer peer;
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(peer.port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a)) {
    state.SkipWithError("no connection");
    close(s);
    return;
  }
  noDelay(s);
  char request[kMessage];
  char response[kMessage];
  std::memset(request, 'r', sizeof request);
  for (auto _ : state) {
    // The response is read only after the whole request went out, so one message is under way at a
    // time.
    if (!sendExactly(s, request, kMessage) || !recvExactly(s, response, kMessage)) {
      state.SkipWithError("transfer failed");
      break;
    }
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations());
  close(s);
}
BENCHMARK(BM_PlainRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
