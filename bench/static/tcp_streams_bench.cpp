// TCP streams on the loopback address, no Nagle wait on every socket.
//
// Packet round trips: a client packet stream writes a message, flushes and
// reads the echo to -1; the peer, a packet stream accepted with openServer
// on a native listening record, does the same on its own thread. Baseline:
// both ends on plain send and recv with the same packets (header and payload
// in one send; a recv of exactly 8 bytes, then of the payload). Messages of
// 64 bytes and of 64 KiB (two full packets and one of 2 bytes). Items per
// second are round trips.
//
// Line reads: a peer sends 64 MiB of 100-byte lines (99 bytes and LF) and
// closes; the buffered stream's readLine reads them to the empty handle.
// Baseline: read (2) into 32 KiB, memchr for LF, one std::string per line.
// Bytes per second are the line bytes.
#include <KivFactory.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivTCPBufferStream.h>
#include <KivTCPClient.h>
#include <KivTCPPacketStream.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../support/ElementBench.h"
#include "io/KivIOInternals.h"
#include "native/_KivTCPIP.h"
#include "net/KivRTCPStream.h"
#include "net/KivTCPContext.h"
#include "net/KivTCPStreamInternals.h"
#include "text/KivRStringBuffer.h"

namespace {

constexpr size_t kLine = 100;
constexpr size_t kLines = (64u << 20) / kLine;  // 64 MiB of whole lines
constexpr size_t kLineBytes = kLines * kLine;

void noDelay(int s) {
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool sendAll(int s, char const *data, size_t n) {
  size_t sent = 0;
  while (sent < n) {
    ssize_t k = send(s, data + sent, n - sent, MSG_NOSIGNAL);
    if (k <= 0) return false;
    sent += static_cast<size_t>(k);
  }
  return true;
}

bool recvAll(int s, char *data, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t k = recv(s, data + got, n - got, 0);
    if (k <= 0) return false;
    got += static_cast<size_t>(k);
  }
  return true;
}

// A plain listening socket on 127.0.0.1.
int listenLoopback(int *port) {
  int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
  listen(l, 4);
  socklen_t length = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr *>(&a), &length);
  *port = ntohs(a.sin_port);
  return l;
}

int connectLoopback(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  noDelay(s);
  return s;
}

// ---------------------------------------------------------------------------
// Packet round trips.

// Reads a message to -1 into out; false when nothing came (the peer left).
bool readMessage(KivTCPPacketStream const &s, std::vector<signed char> &out, long *length) {
  *length = 0;
  for (;;) {
    long n = s.read(out.data(), *length, static_cast<long>(out.size()) - *length);
    if (n <= 0) break;
    *length += n;
    if (*length == static_cast<long>(out.size())) out.resize(out.size() * 2);
  }
  return *length > 0;
}

void BM_PacketRoundTrip(benchmark::State &state) {
  size_t const size = static_cast<size_t>(state.range(0));
  KivMemHandle context = 0;
  kivTcpContextAcquire(&context);
  _KIV_TCP_CONNBLK listening{};
  _KivTCPIPListen(context, 0, "127.0.0.1", &listening, 0);
  uint32_t address = 0;
  unsigned short port = 0;
  _KivTCPIPLocalAddress(&listening, &address, &port);

  std::thread peer([&] {
    KivTCPPacketStream s(KivFactory::getObjectStatic(kivClassTCPPacketStream, 0L));
    if (kivDOMReal<KivRTCPStream>(s)->openServer(listening, 10, 20) != 1) return;
    std::vector<signed char> buffer(size + 1);
    long n = 0;
    while (readMessage(s, buffer, &n)) {
      s.write(buffer.data(), 0, n);
      s.flush();
    }
  });
  KivTCPClient client(KivFactory::getObjectStatic(kivClassTCPClient, 0L));
  client.setPort(port);
  KivTCPPacketStream s(client.openStream(1, 20));
  if (s.getRealObj() == nullptr) {
    state.SkipWithError("no connection");
    peer.join();
    return;
  }
  std::vector<signed char> message(size, 'm');
  std::vector<signed char> echo(size + 1);
  for (auto _ : state) {
    s.write(message.data(), 0, static_cast<long>(size));
    s.flush();
    long n = 0;
    readMessage(s, echo, &n);
    if (n != static_cast<long>(size)) {
      state.SkipWithError("short echo");
      break;
    }
  }
  s.close();
  peer.join();
  _KivTCPIPClose(&listening);
  kivTcpContextRelease();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// One message as packets on a plain socket: each packet one send.
bool plainSend(int s, std::vector<char> &frame, char const *data, size_t size) {
  size_t at = 0;
  for (;;) {
    size_t const n = std::min<size_t>(32767, size - at);
    uint32_t const h[2] = {1, static_cast<uint32_t>(n)};  // little-endian host
    std::memcpy(frame.data(), h, 8);
    std::memcpy(frame.data() + 8, data + at, n);
    if (!sendAll(s, frame.data(), 8 + n)) return false;
    at += n;
    if (n < 32767) return true;
  }
}

// One message from a plain socket: recv of 8, then of the payload.
bool plainRecv(int s, std::vector<char> &out, size_t *length) {
  *length = 0;
  for (;;) {
    uint32_t h[2];
    if (!recvAll(s, reinterpret_cast<char *>(h), 8)) return false;
    if (h[1] > 32767) return false;
    if (out.size() < *length + h[1]) out.resize(*length + h[1]);
    if (!recvAll(s, out.data() + *length, h[1])) return false;
    *length += h[1];
    if (h[1] < 32767) return true;
  }
}

void BM_PlainPacketRoundTrip(benchmark::State &state) {
  size_t const size = static_cast<size_t>(state.range(0));
  int port = 0;
  int l = listenLoopback(&port);
  std::thread peer([&] {
    int s = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return;
    noDelay(s);
    std::vector<char> in(size), frame(8 + 32767);
    size_t n = 0;
    while (plainRecv(s, in, &n)) plainSend(s, frame, in.data(), n);
    close(s);
  });
  int s = connectLoopback(port);
  std::vector<char> message(size, 'm'), echo(size), frame(8 + 32767);
  for (auto _ : state) {
    plainSend(s, frame, message.data(), size);
    size_t n = 0;
    if (!plainRecv(s, echo, &n) || n != size) {
      state.SkipWithError("short echo");
      break;
    }
  }
  close(s);
  peer.join();
  close(l);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_PacketRoundTrip)->Arg(64)->Arg(65536)->UseRealTime();
BENCHMARK(BM_PlainPacketRoundTrip)->Arg(64)->Arg(65536)->UseRealTime();

// ---------------------------------------------------------------------------
// Line reads.

// A peer on its own thread that sends 64 MiB of lines to the next
// connection, then closes it.
class LineSender {
 public:
  LineSender() {
    listener_ = listenLoopback(&port_);
    thread_ = std::thread([this] {
      int s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) return;
      noDelay(s);
      std::string chunk;
      for (size_t i = 0; i < 1024; ++i) chunk += std::string(kLine - 1, 'a' + i % 26) + "\n";
      for (size_t sent = 0; sent < kLineBytes;) {
        size_t const n = std::min(chunk.size(), kLineBytes - sent);
        if (!sendAll(s, chunk.data(), n)) break;
        sent += n;
      }
      close(s);
    });
  }
  ~LineSender() {
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_;
  int port_;
  std::thread thread_;
};

void BM_ReadLines(benchmark::State &state) {
  for (auto _ : state) {
    // The connect is not timed (the native connect pauses before it waits).
    state.PauseTiming();
    LineSender sender;
    KivTCPClient client(KivFactory::getObjectStatic(kivClassTCPClient, 0L));
    client.setPort(sender.port());
    client.setTCPStreamType(kivClassTCPBufferStream);
    KivTCPBufferStream s(client.openStream(1, 20));
    state.ResumeTiming();
    size_t lines = 0;
    for (;;) {
      KivString line = s.readLine();
      if (line.getRealObj() == nullptr) break;
      ++lines;
    }
    if (lines * kLine != kLineBytes) state.SkipWithError("lines lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineBytes));
}

void BM_PlainReadLines(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    LineSender sender;
    int s = connectLoopback(sender.port());
    state.ResumeTiming();
    std::vector<char> buffer(32768);
    size_t held = 0, lines = 0;
    for (;;) {
      ssize_t n = read(s, buffer.data() + held, buffer.size() - held);
      if (n <= 0) break;
      held += static_cast<size_t>(n);
      char *at = buffer.data();
      char *end = at + held;
      while (char *lf = static_cast<char *>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) {
        std::string line(at, lf);
        benchmark::DoNotOptimize(line);
        ++lines;
        at = lf + 1;
      }
      held = static_cast<size_t>(end - at);
      std::memmove(buffer.data(), at, held);
    }
    close(s);
    if (lines * kLine != kLineBytes) state.SkipWithError("lines lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineBytes));
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainReadLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// The library as start-up leaves it for these classes.
int main(int argc, char **argv) {
  return kivElementBenchMain(argc, argv, [] {
    kivStreamClassesRegister();
    kivTcpClassesRegister();
    KivFactory::registerInternalClass(new KivStringBuffer(), new KivRStringBuffer());
  });
}
