// Echo servers on the loopback address, one run. Clients are bench threads
// on blocking TCP_NODELAY sockets, each a closed loop of 64-byte requests
// framed as one packet (8-byte header, then the payload) awaiting the echo;
// 1, 16 and 64 clients per server, requests per second over 2 seconds:
//   Kiv: a packet-stream listener and a synchronous "TcpAccept" subscriber
//     that keeps its connection (reads a message to -1, writes, flushes,
//     until the client closes), 66 workers;
//   KivReaderPool: the same listener type, the subscriber answering one
//     message and giving the connection back to the reader pool;
//   Poll: a minimal single-threaded poll () echo server (non-blocking,
//     per-connection buffers, same framing), the limit;
//   Poco: Poco::Net::TCPServer, 64 threads, a connection echoing header and
//     payload (built where libpoco-dev is installed).
#include <KivConfiguration.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivTCPListenerThread.h>
#include <KivTCPPacketStream.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../support/ElementBench.h"
#include "collections/KivROrderedSet.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"
#include "io/KivRIPC.h"
#include "net/KivRTCPServer.h"
#include "net/KivTCPStreamInternals.h"
#include "text/KivRStringBuffer.h"
#include "threads/KivRReaderThread.h"
#include "threads/KivRTCPListenerThread.h"
#include "threads/KivRWorkerThread.h"
#include "xml/KivProcessValues.h"

#if defined(KIV_BENCH_POCO)
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/Net/TCPServerParams.h>
#endif

namespace {

constexpr size_t kPayload = 64;
constexpr double kSeconds = 2.0;

// Builds the 72 bytes each client sends again and again. Both header fields go out low byte first
// whatever the host's byte order: type 1 becomes 01 00 00 00 and length 64 becomes 40 00 00 00.
std::string framedRequest() {
  std::string r(8 + kPayload, 'p');
  uint32_t type = 1, length = kPayload;
  for (int i = 0; i < 4; ++i) {
    r[i] = static_cast<char>(type >> (8 * i));
    r[4 + i] = static_cast<char>(length >> (8 * i));
  }
  return r;
}

// Binding with sin_port 0 makes the kernel pick an unused port, and getsockname reads back which
// one. The socket is closed again so that a listener can bind that number itself.
int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// Retries cover a listener thread that is not listening yet: 500 attempts with 10 ms pauses give
// it about 5 seconds. Each attempt uses a new socket, because one whose connect failed is not
// portably reusable. The result is -1 when all attempts fail, and the caller owns the descriptor
// otherwise.
int connectTo(int port) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
      int on = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return s;
    }
    close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

bool roundTrip(int fd, std::string const &request) {
  // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a SIGPIPE
  // that would end the process.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return false;
  char echo[8 + kPayload];
  size_t got = 0;
  // TCP keeps no message boundaries, so the 72 bytes may arrive in several pieces. Only their
  // number is checked, not their content.
  while (got < sizeof echo) {
    ssize_t n = recv(fd, echo + got, sizeof echo - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Closed loops of the clients against port for kSeconds: requests per second.
void runClients(benchmark::State &state, int port) {
  int const clients = static_cast<int>(state.range(0));
  std::string const request = framedRequest();
  for (auto _ : state) {
    std::vector<int> fds;
    // All connections are made before the clock starts, so connect retries do not count. A failed
    // one stays in the list as -1 and its thread ends with zero requests.
    for (int c = 0; c < clients; ++c) fds.push_back(connectTo(port));
    std::atomic<long> total{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    auto start = std::chrono::steady_clock::now();
    for (int fd : fds)
      threads.emplace_back([&, fd] {
        // Counted locally and added to total once at the end, so the clients do not contend for
        // one atomic while they are measured.
        long n = 0;
        while (!stop.load(std::memory_order_relaxed) && fd >= 0 && roundTrip(fd, request)) ++n;
        total += n;
      });
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    stop = true;
    // A thread looks at stop only between round trips, so join waits for the last echo. The
    // elapsed time is taken after the joins and covers those late requests too: 200000 requests in
    // 2.5 s give 80000 per second, not 100000.
    for (auto &t : threads) t.join();
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The sockets can be closed only now, since the threads used them until they were joined.
    for (int fd : fds)
      if (fd >= 0) close(fd);
    state.counters["requests/s"] = static_cast<double>(total.load()) / elapsed;
  }
}

// ---------------------------------------------------------------------------
// kiv

int gKeepPort = 0;
int gReaderPort = 0;

// Keeps its connection (on the keeping port) or answers one message and
// gives it back to the reader pool (on the reader port).
class EchoSubscriber : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new EchoSubscriber()); }
  void eventHandler(KivEvent &event) override {
    KivTCPPacketStream stream(event.getEventObject());
    long port = event.getParameters().get(0x4005FL).getInteger();
    // One subscriber serves both listeners, and the port the event came in on picks the behaviour.
    bool keep = port == gKeepPort;
    signed char buffer[4096];
    do {
      long total = 0;
      // Each read appends behind the bytes already held, until a result of 0 or less ends the
      // message.
      for (long n; (n = stream.read(buffer, total, sizeof buffer - total)) > 0;) total += n;
      // No bytes at all means there is no message to answer, which is how the keeping loop ends
      // once the client has closed.
      if (total == 0 || !stream.getClient()) return;
      stream.write(buffer, 0, total);
      stream.flush();
    } while (keep);
    // Reached only on the reader port, after one echo. The stream travels in a new work item, so
    // the next message on this connection can be handled by a later call.
    auto *again = new _KivTCPAcceptWork(stream, port, kivClassTCPPacketStream, 0);
    // A result of 0 means the work item was not taken over, so it is still owned here and must be
    // deleted.
    if (KivProcess::setReaderWork(reinterpret_cast<long>(again)) == 0) delete again;
  }
};

KivObject gSubscriber;

void startKiv() {
  kivEventClassesRegister();
  kivDispatcherClassRegister();
  kivStreamClassesRegister();
  kivListClassesRegister();
  kivWorkerClassRegister();
  kivTcpClassesRegister();
  kivTcpServerClassRegister();
  kivIpcClassRegister();
  kivListenerClassRegister();
  kivReaderClassRegister();
  KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(), new KivROrderedSet());
  KivFactory::registerInternalClass(new KivStringBuffer(), new KivRStringBuffer());
  KivProcess::init();
  KivDispatcher::init();
  KivDOMDocument doc = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
  KivDOMElement config = doc.createElement(KivString("Configuration"));
  // On the keeping port eventHandler does not return while its client is connected, so 64 clients
  // occupy 64 workers at once; 66 leaves two over.
  kivElementSetChildText(config, KivString("WorkerCount"), KivString("66"));
  KivProcess::setConfiguration(KivConfiguration(config));
  gSubscriber = KivObject(static_cast<KivBridgeToObject *>(new EchoSubscriber()));
  // Subscribed before the listeners start, so that the first accepted connection already finds its
  // subscriber. The ports are likewise stored before any handler can compare against them.
  KivProcess::getDispatcher().subscribe(gSubscriber, 0x4007CL);
  gKeepPort = freePort();
  gReaderPort = freePort();
  KivProcess::startListenerThread(gKeepPort, kivClassTCPPacketStream, 0);
  KivProcess::startListenerThread(gReaderPort, kivClassTCPPacketStream, 0);
}

void stopKiv() {
  KivProcess::getDispatcher().unsubscribe(gSubscriber);
  // The handle is a global that would otherwise live until after main, past the teardown of the
  // library, so it is emptied here. Unsubscribing comes first because it needs the handle.
  gSubscriber = KivObject();
  KivProcess::notifyKivDestroy();
  KivDispatcher::destroy();
  KivProcess::destroy();
}

void BM_Kiv(benchmark::State &state) { runClients(state, gKeepPort); }
void BM_KivReaderPool(benchmark::State &state) { runClients(state, gReaderPort); }

// ---------------------------------------------------------------------------
// The poll () echo server.

class PollServer {
 public:
  PollServer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listen_, 128);
    socklen_t n = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
    // Non-blocking, so that the accept loop can take every waiting connection and stop at the
    // first -1 instead of hanging there.
    fcntl(listen_, F_SETFL, O_NONBLOCK);
    // Started last, because loop uses listen_ from its first round.
    thread_ = std::thread([this] { loop(); });
  }
  ~PollServer() {
    // The thread must be joined before any descriptor is closed; until then loop polls them and
    // changes conns_.
    stop_ = true;
    thread_.join();
    for (auto &c : conns_) close(c.fd);
    close(listen_);
  }
  int port() const { return port_; }

 private:
  struct Conn {
    int fd;
    std::string in, out;
  };
  void loop() {
    std::vector<pollfd> fds;
    while (!stop_) {
      // Rebuilt each round: entry 0 is the listener and entry i belongs to conns_[i - 1]. POLLOUT
      // is asked for only with output pending, since an idle socket is nearly always writable and
      // poll would return at once every time.
      fds.assign(1, pollfd{listen_, POLLIN, 0});
      for (auto &c : conns_)
        fds.push_back(pollfd{c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
      // The 100 ms limit lets the loop notice stop_ even when no socket has anything to report.
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      if (fds[0].revents & POLLIN)
        for (int s; (s = accept(listen_, nullptr, nullptr)) >= 0;) {
          fcntl(s, F_SETFL, O_NONBLOCK);
          int on = 1;
          setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          conns_.push_back(Conn{s, {}, {}});
        }
      // Connections accepted just above have no poll entry yet and wait for the next round: with 3
      // old and 2 new ones, fds holds 4 entries and i stops at 3.
      for (size_t i = 1; i < fds.size() && i - 1 < conns_.size(); ++i) {
        Conn &c = conns_[i - 1];
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          char buf[65536];
          ssize_t n = recv(c.fd, buf, sizeof buf, 0);
          if (n <= 0) {
            close(c.fd);
            // Only marked here and removed after the loop, because erasing now would shift the
            // later connections away from their poll entries.
            c.fd = -1;
            continue;
          }
          c.in.append(buf, static_cast<size_t>(n));
          // Whole packets go back as they came.
          while (c.in.size() >= 8) {
            uint32_t length = 0;
            // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into
            // the higher bytes of the length.
            for (int b = 0; b < 4; ++b)
              length |= static_cast<uint32_t>(static_cast<unsigned char>(c.in[4 + b])) << (8 * b);
            // An incomplete packet stays in c.in until more arrives. Of 100 bytes received, the
            // first 72 move to c.out; the other 28 hold a header announcing 64 bytes, fewer than
            // the 72 needed, so they wait.
            if (c.in.size() < 8 + length) break;
            c.out.append(c.in, 0, 8 + length);
            c.in.erase(0, 8 + length);
          }
        }
        if (!c.out.empty()) {
          ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
          // A short send leaves the rest in c.out, and so does a full socket buffer, which returns
          // -1. The next round then asks for POLLOUT.
          if (n > 0) c.out.erase(0, static_cast<size_t>(n));
        }
      }
      conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](Conn &c) { return c.fd < 0; }),
                   conns_.end());
    }
  }
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<Conn> conns_;
  std::thread thread_;
};

void BM_Poll(benchmark::State &state) {
  PollServer server;
  runClients(state, server.port());
}

#if defined(KIV_BENCH_POCO)
class PocoEcho : public Poco::Net::TCPServerConnection {
 public:
  explicit PocoEcho(Poco::Net::StreamSocket const &s) : Poco::Net::TCPServerConnection(s) {}
  void run() override {
    Poco::Net::StreamSocket &s = socket();
    s.setNoDelay(true);
    char buf[65536];
    for (;;) {
      if (!receiveAll(s, buf, 8)) return;
      uint32_t length = 0;
      for (int b = 0; b < 4; ++b)
        length |= static_cast<uint32_t>(static_cast<unsigned char>(buf[4 + b])) << (8 * b);
      // Header and payload share buf, so a length above 65528 ends the connection before anything
      // is written past its end.
      if (length > sizeof buf - 8 || !receiveAll(s, buf + 8, static_cast<int>(length))) return;
      s.sendBytes(buf, static_cast<int>(8 + length));
    }
  }

 private:
  static bool receiveAll(Poco::Net::StreamSocket &s, char *to, int n) {
    int got = 0;
    while (got < n) {
      int r = s.receiveBytes(to + got, n - got);
      if (r <= 0) return false;
      got += r;
    }
    return true;
  }
};

void BM_Poco(benchmark::State &state) {
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  auto *params = new Poco::Net::TCPServerParams();
  // run keeps its thread until the client leaves, so the largest run of 64 clients needs 64
  // threads to be served at the same time.
  params->setMaxThreads(64);
  params->setMaxQueued(128);
  // The server takes ownership of the factory and of params, so neither is deleted here.
  Poco::Net::TCPServer server(new Poco::Net::TCPServerConnectionFactoryImpl<PocoEcho>(), socket,
                              params);
  server.start();
  runClients(state, socket.address().port());
  server.stop();
}
BENCHMARK(BM_Poco)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseRealTime();
#endif

// One iteration already lasts kSeconds, so the library must not repeat it to settle its timing.
// Real time is used because the main thread mostly sleeps while the clients work.
BENCHMARK(BM_Poll)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Kiv)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseRealTime();
BENCHMARK(BM_KivReaderPool)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  // Needs the DOM classes registered above, because the configuration is built as a DOM document.
  // Both listeners then stay up for the whole run, including the benchmarks of the other servers.
  startKiv();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopKiv();
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
  return 0;
}
