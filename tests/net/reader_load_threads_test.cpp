// Many connections without a thread each: an echo handler answers one
// message per "TcpAccept" and gives its connection back to the reader
// pool; clients check every echo. And the shut-down of listeners, readers
// and idle connections together.
#include <dirent.h>

#include <random>

#include "net/listener_fixture.h"
#include "support/Sanitizers.h"

namespace {

// Answers one message and returns the connection to the reader pool.
class EchoOnce : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new EchoOnce()); }
  void eventHandler(KivEvent &event) override {
    KivTCPPacketStream stream(event.getEventObject());
    long port = event.getParameters().get(0x4005FL).getInteger();
    std::vector<signed char> message;
    signed char chunk[4096];
    for (;;) {
      long n = stream.read(chunk, 0, sizeof chunk);
      if (n <= 0) break;
      message.insert(message.end(), chunk, chunk + n);
    }
    // Nothing came: the client is gone, and the connection with the stream.
    if (message.empty() || !stream.getClient()) return;
    stream.write(message.data(), 0, static_cast<long>(message.size()));
    stream.flush();
    ++answered;
    auto *again = new _KivTCPAcceptWork(stream, port, kivClassTCPPacketStream, 0);
    if (KivProcess::setReaderWork(reinterpret_cast<long>(again)) == 0) delete again;
  }
  static inline std::atomic<long> answered{0};
};

int countTasks() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/task")) {
    while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// A client's numbered request: client and sequence numbers, then filler.
std::string request(uint32_t client, uint32_t sequence, size_t size) {
  std::string payload = tcptest::pattern(size, client * 7919 + sequence);
  for (int i = 0; i < 4; ++i) {
    payload[i] = static_cast<char>(client >> (8 * i));
    payload[4 + i] = static_cast<char>(sequence >> (8 * i));
  }
  return tcptest::packet(payload);
}

class ReaderLoad : public ListenerTest {
 protected:
  void SetUp() override {
    tasksBefore_ = countTasks();
    ListenerTest::SetUp();
    subscriber_ = KivObject(static_cast<KivBridgeToObject *>(new EchoOnce()));
    dispatcher.subscribe(subscriber_, 0x4007CL);
    port_ = tcptest::deadPort();
    KivProcess::startListenerThread(port_, 0x4005D, 0);
  }
  void TearDown() override {
    subscriber_ = KivObject();
    ListenerTest::TearDown();
  }
  int tasksBefore_ = 0;
  int port_ = 0;
  KivObject subscriber_;
};

TEST_F(ReaderLoad, EveryEchoEqualsItsRequestInOrder) {
#if defined(KIV_TEST_TSAN)
  constexpr int kPackets = 100;
#else
  constexpr int kPackets = 1000;
#endif
  constexpr int kClients = 200;
  std::atomic<int> done{0};
  std::atomic<int> connectFailures{0}, sendFailures{0}, mismatches{0}, shortEchoes{0};
  std::atomic<bool> othersDone{false};
  auto start = std::chrono::steady_clock::now();

  // A client that stops mid-packet until the others are done, and one that
  // sends a cut packet and closes.
  int stalled = client(port_);
  std::string stalledRequest = request(9999, 0, 100);
  ASSERT_TRUE(tcptest::sendAll(stalled, stalledRequest.substr(0, 58)));
  int cut = client(port_);
  ASSERT_TRUE(tcptest::sendAll(cut, tcptest::header(1, 100) + std::string(50, 'c')));
  close(cut);
  forget(cut);

  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      int fd = -1;
      tcptest::waitFor([&] { return (fd = tcptest::connectTo(port_)) >= 0; }, 20000);
      if (fd < 0) {
        ++connectFailures;
        return;
      }
      std::mt19937 random(static_cast<unsigned>(c));
      for (int s = 0; s < kPackets; ++s) {
        std::string req =
            request(static_cast<uint32_t>(c), static_cast<uint32_t>(s), 8 + random() % 1993);
        if (!tcptest::sendAll(fd, req)) {
          ++sendFailures;
          break;
        }
        std::string echo = tcptest::recvUpTo(fd, req.size(), 30000);
        if (echo != req) {
          ++(echo.size() == req.size() ? mismatches : shortEchoes);
          break;
        }
      }
      close(fd);
      ++done;
    });
  }
  for (auto &t : clients) t.join();
  othersDone = true;
  double seconds = tcptest::secondsSince(start);
  EXPECT_EQ(connectFailures.load(), 0);
  EXPECT_EQ(sendFailures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(shortEchoes.load(), 0);
  EXPECT_EQ(done.load(), kClients);
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 1) << "the cut packet only: " << log.dump();
  std::printf("%d clients x %d packets: %.2f s\n", kClients, kPackets, seconds);
  // The stalled client finishes its packet and gets its echo too.
  ASSERT_TRUE(tcptest::sendAll(stalled, stalledRequest.substr(58)));
  EXPECT_EQ(tcptest::recvUpTo(stalled, stalledRequest.size()), stalledRequest);
}

TEST_F(ReaderLoad, ShutDownStopsListenersReadersAndIdleConnectionsTogether) {
  configure({{"ReaderCount", "3"}});
  KivProcess::startListenerThread(tcptest::deadPort(), 0x4005D, 0);
  KivProcess::startListenerThread(tcptest::deadPort(), 0x4005E, 0);
  ASSERT_EQ(KivProcess::getReaderThreads().size(), 3);
  // 200 connections answered once, then idle in the readers' vectors.
  std::vector<int> fds;
  for (int c = 0; c < 200; ++c) {
    int fd = client(port_);
    std::string req = request(static_cast<uint32_t>(c), 0, 16);
    ASSERT_TRUE(tcptest::sendAll(fd, req));
    ASSERT_EQ(tcptest::recvUpTo(fd, req.size()), req);
    fds.push_back(fd);
  }
  // One reader deleted: its thread is retired, joined at shut-down.
  KivDOMElement holder = element("Action");
  holder.appendChild(doc.createElement(static_cast<long>(kivTagDeleteReaderThread)));
  KivDOMElement parameters = element("Parameters");
  parameters.set(
      static_cast<long>(kivTagNumID),
      static_cast<long>(static_cast<int32_t>(kivTokenOf(KivProcess::getReaderThreads().at(2)))));
  KivReaderThread commander(KivFactory::getObjectStatic(kivClassReaderThread, 0L));
  KivDOMElement none;
  KivRReaderThread::of(commander)->dispatch(holder, none, parameters);
  ASSERT_EQ(KivProcess::getReaderThreads().size(), 2);
  commander = KivReaderThread();

  auto start = std::chrono::steady_clock::now();
  KivProcess::notifyKivDestroy();
  EXPECT_LT(tcptest::secondsSince(start), 3.0);
  // Each sees the end (after the stream's closing packet, when it sends one).
  for (int fd : fds) {
    std::string rest = tcptest::recvToEnd(fd, 5000);
    EXPECT_TRUE(rest.empty() || rest == tcptest::packet("")) << rest.size();
    EXPECT_TRUE(tcptest::closedByPeer(fd, 100));
  }
  EXPECT_TRUE(tcptest::waitFor([&] { return countTasks() <= tasksBefore_; }))
      << countTasks() << " threads, " << tasksBefore_ << " before";
}

}  // namespace
