// The TCP server: lazy binding on the configured address, accepts, failed
// binds, SSL, and peek's watch over a reader's connections.
#include <KivDOMElement.h>

#include "core/KivProcessSingleton.h"
#include "net/tcp_server_fixture.h"
#include "xml/KivProcessValues.h"

namespace {

using tcptest::ItemLog;
using tcptest::RecordingItem;

// Runs a listening server on loopback with plain client sockets against it, first accepting single
// streams, then watching many with peek. The listening socket is opened at first use and not at
// construction, so a port is known after bind or openStream has run. peek goes through a vector of
// work items: one with input is handed to a worker thread and leaves the vector, one whose stream
// is closed is destroyed, and wake-up streams and silent ones stay. Items in the vector belong to
// the test; one handed over deletes itself in execute.
class TcpServer : public TcpServerTest {};

uint32_t listeningAddress(KivTCPServer &server) {
  uint32_t address = 0;
  _KivTCPIPLocalAddress(KivRTCPServer::of(server)->_listeningRecord(), &address, nullptr);
  return address;
}

TEST_F(TcpServer, OpenStreamWithNobodyWaitsTheWaitAndLogsNothing) {
  KivTCPServer server = newServer();
  auto start = std::chrono::steady_clock::now();
  // The first argument is the wait for a connection in seconds. Running out of it is not an error,
  // so nothing is logged, and the call has bound the server on the way: asked for port 0, the
  // system picks a free one.
  KivTCPStream s = server.openStream(2, 20);
  double took = tcptest::secondsSince(start);
  EXPECT_EQ(s.getRealObj(), nullptr);
  EXPECT_GE(took, 1.8);
  EXPECT_LT(took, 5.0);
  EXPECT_EQ(log.tcpLines(), 0) << log.dump();
  EXPECT_NE(KivRTCPServer::of(server)->boundPort(), 0);
  EXPECT_EQ(listeningAddress(server), 0x7F000001u) << "loopback without configuration";
}

TEST_F(TcpServer, ListensOnTheConfiguredAddress) {
  KivDOMElement configuration(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  kivElementSetChildText(configuration, KivString("TcpListenAddress"), KivString("0.0.0.0"));
  kivSingletonSet(kivSlotConfiguration, kivLockConfiguration,
                  static_cast<KivObject *>(configuration.newBridge()));
  KivTCPServer server = newServer();
  int port = bind(server);
  EXPECT_EQ(listeningAddress(server), 0u) << "every local address";
  int fd = client(port);
  KivTCPStream s = server.openStream(5, 20);
  EXPECT_NE(s.getRealObj(), nullptr);
  // The slot is shared by the whole process, and tests without a configuration expect the loopback
  // address.
  kivSingletonSet(kivSlotConfiguration, kivLockConfiguration, nullptr);
  (void)fd;
}

TEST_F(TcpServer, AcceptsStreamsOfItsType) {
  KivTCPServer server = newServer();
  int port = bind(server);
  int fd = -1;
  KivTCPStream packet = accepted(server, port, &fd);
  ASSERT_NE(packet.getRealObj(), nullptr);
  EXPECT_EQ(packet.getClassID(), kivClassTCPPacketStream) << "the default type";
  ASSERT_TRUE(tcptest::sendAll(fd, tcptest::packet("hello")));
  EXPECT_EQ(readAll(packet), "hello");

  server.setTCPStreamType(kivClassTCPBufferStream);
  KivTCPStream buffered = accepted(server, port, &fd);
  ASSERT_NE(buffered.getRealObj(), nullptr);
  EXPECT_EQ(buffered.getClassID(), kivClassTCPBufferStream);
  writeBytes(buffered, "back");
  buffered.flush();
  EXPECT_EQ(tcptest::recvUpTo(fd, 4), "back");

  server.setTCPStreamType(kivClassString);
  // A connection is waiting, so the empty handle comes from the class and not from a lack of
  // clients.
  client(port);
  EXPECT_EQ(server.openStream(2, 20).getRealObj(), nullptr) << "not a stream class";
}

TEST_F(TcpServer, AFailedBindWarnsOnceAndIsTriedAgainAtEachUse) {
  auto holder = std::make_unique<tcptest::Listener>();
  int port = holder->port();
  KivTCPServer server = newServer(port);
  auto start = std::chrono::steady_clock::now();
  // The port is taken, so both calls try the bind again and return without their 2 seconds of
  // waiting, while the warning is logged once.
  EXPECT_EQ(server.openStream(2, 20).getRealObj(), nullptr);
  EXPECT_EQ(server.openStream(2, 20).getRealObj(), nullptr);
  EXPECT_LT(tcptest::secondsSince(start), 1.0) << "unbound: at once";
  std::string warning = "Error binding TCP server on port " + std::to_string(port) + ": 8909";
  EXPECT_EQ(log.count(warning, KIV_LOG_WARNING), 1) << log.dump();
  holder.reset();
  int fd = client(port);
  EXPECT_EQ(fd, -1) << "nobody listens until the next use";
  // openStream binds and then waits for the client within one call, so the client must connect
  // from another thread, and not before the port is bound: an earlier attempt is refused like the
  // one above.
  std::thread connector([&] {
    tcptest::waitFor([&] { return KivRTCPServer::of(server)->boundPort() != 0; });
    fd = client(port);
  });
  KivTCPStream s = server.openStream(5, 20);
  // fd and the fixture's client list are written by the connector, so they are not touched here
  // until it has ended.
  connector.join();
  EXPECT_NE(s.getRealObj(), nullptr);
  EXPECT_EQ(log.count(warning), 1);

  KivTCPServer outOfRange = newServer(70000);
  EXPECT_EQ(outOfRange.openStream(1, 20).getRealObj(), nullptr);
  EXPECT_EQ(log.count("Error binding TCP server on port 70000: 8900"), 1) << log.dump();
}

TEST_F(TcpServer, SetPortMovesTheListeningSocket) {
  KivTCPServer server = newServer();
  int a = bind(server);
  int b = tcptest::deadPort();
  // The old socket closes at once; the new one opens at the next use.
  server.setPort(b);
  EXPECT_EQ(client(a), -1) << "a is closed";
  EXPECT_EQ(bind(server), b);
  int fd = -1;
  KivTCPStream s = accepted(server, b, &fd);
  EXPECT_NE(fd, -1);
  EXPECT_NE(s.getRealObj(), nullptr);
}

TEST_F(TcpServer, SslListensOnNothing) {
  KivTCPServer server = newServer();
  server.setSSL();
  EXPECT_EQ(server.openStream(1, 20).getRealObj(), nullptr);
  EXPECT_EQ(server.openStream(1, 20).getRealObj(), nullptr);
  EXPECT_EQ(KivRTCPServer::of(server)->boundPort(), 0);
  EXPECT_EQ(log.count("SSL is not supported: port 0 is not opened", KIV_LOG_ERROR), 1)
      << log.dump();
}

// ---------------------------------------------------------------------------
// peek

class Peek : public TcpServerTest {
 protected:
  void SetUp() override {
    TcpServerTest::SetUp();
    server_ = newServer();
    port_ = bind(server_);
  }
  void TearDown() override {
    // Deletes the items no worker took, then the vector's storage, then drops the server, all
    // before the base unregisters the classes.
    for (void **p = items_.begin; p != items_.end; ++p) delete static_cast<_KivWork *>(*p);
    _KivVoidPtrVector::free(&items_);
    server_ = KivTCPServer();
    TcpServerTest::TearDown();
  }
  // A connection whose accepted stream is appended as item id.
  int add(int id, long type = kivClassTCPPacketStream, KivTCPStream *out = nullptr) {
    server_.setTCPStreamType(type);
    int fd = -1;
    KivTCPStream s = accepted(server_, port_, &fd);
    EXPECT_NE(s.getRealObj(), nullptr);
    if (out) *out = s;
    void *item = new RecordingItem(s, &log_, id);
    _KivVoidPtrVector::push_back(&items_, item);
    return fd;
  }
  KivTCPStream streamAt(size_t i) {
    return static_cast<_KivTCPStreamWork *>(items_.begin[i])->stream;
  }

  KivTCPServer server_;
  int port_ = 0;
  _KivVoidPtrVector items_{nullptr, nullptr, nullptr};
  ItemLog log_;
};

TEST_F(Peek, AnItemWithInputGoesToAWorkerAndTheWakeUpStays) {
  KivTCPStream wake;
  add(0, kivClassTCPBufferStream, &wake);
  wake.setReaderInterrupt();
  int data = add(1);
  ASSERT_TRUE(tcptest::sendAll(data, tcptest::packet("x")));
  server_.peek(&items_);
  // The item runs on a worker and may do so after peek has returned, hence the wait; its removal
  // from the vector is done when peek returns.
  EXPECT_TRUE(tcptest::waitFor([&] { return log_.hasRun(1); }));
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_TRUE(streamAt(0).isReaderInterrupt());
  EXPECT_EQ(log.count("Data available on TCP stream: 1", KIV_LOG_DEBUG), 1) << log.dump();
  EXPECT_FALSE(log_.hasRun(0));
}

TEST_F(Peek, WakeUpsReceivedTogetherAreTakenInOnePass) {
  KivTCPStream wake;
  int fd = add(0, kivClassTCPBufferStream, &wake);
  wake.setReaderInterrupt();
  // A wake-up has the form of a packet holding a long 0: 8 header bytes and 4 zero bytes, 12 in
  // all, so three make 36.
  std::string one = tcptest::packet(std::string(4, '\0'));
  ASSERT_EQ(one.size(), 12u);
  ASSERT_TRUE(tcptest::sendAll(fd, one + one + one));
  // All 36 bytes arrived before the pass.
  ASSERT_TRUE(tcptest::waitFor([&] {
    long n = 0;
    _KivTCPIPPending(static_cast<_KIV_TCP_CONNBLK *>(wake.getClient()), &n);
    return n == 36;
  }));
  server_.peek(&items_);
  long left = -1;
  _KivTCPIPPending(static_cast<_KIV_TCP_CONNBLK *>(wake.getClient()), &left);
  EXPECT_EQ(left, 0);
  // Bytes left in the stream's own buffer would make the next peek ready at once, so both the
  // socket and the buffer must be empty.
  EXPECT_EQ(kivDOMReal<KivRTCPStream>(wake)->_bufferedInput(), 0);
  EXPECT_EQ(items_.size(), 1u);
  EXPECT_EQ(log_.runs(), 0u);
}

TEST_F(Peek, AClosedItemIsDestroyedBeforeTheWait) {
  add(0);
  add(1);
  streamAt(0).close();
  auto start = std::chrono::steady_clock::now();
  server_.peek(&items_);
  // No waiting for a worker: peek deletes the closed item itself.
  EXPECT_EQ(log_.deleted.load(), 1);
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_NE(streamAt(0).getClient(), nullptr);
  EXPECT_LT(tcptest::secondsSince(start), 3.0) << "the wait is at most a second";
}

TEST_F(Peek, EveryItemIsWatchedPastSixtyFour) {
  std::vector<int> fds;
  for (int i = 0; i < 70; ++i) fds.push_back(add(i));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(tcptest::sendAll(fds[i], tcptest::packet("d")));
  for (int pass = 0; pass < 5 && log_.runs() < 6; ++pass) server_.peek(&items_);
  EXPECT_TRUE(tcptest::waitFor([&] { return log_.runs() == 6u; }));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(log_.hasRun(i)) << i;
  EXPECT_EQ(items_.size(), 64u);
}

TEST_F(Peek, ABufferedStreamWithUnreadBytesIsReadyAtOnce) {
  KivTCPStream s;
  int fd = add(0, kivClassTCPBufferStream, &s);
  ASSERT_TRUE(tcptest::sendAll(fd, "one\ntwo\n"));
  KivTCPBufferStream buffered(s);
  // Receiving the first line may bring in the second too. Then the socket shows no input, and peek
  // must look at the stream's buffer to find it.
  EXPECT_EQ(text(buffered.readLine()), "one");
  auto start = std::chrono::steady_clock::now();
  server_.peek(&items_);
  EXPECT_TRUE(tcptest::waitFor([&] { return log_.hasRun(0); }));
  EXPECT_LT(tcptest::secondsSince(start), 0.9) << "not after the wait";
  EXPECT_EQ(items_.size(), 0u);
}

TEST_F(Peek, NothingToWatchReturnsAfterAPause) {
  auto start = std::chrono::steady_clock::now();
  server_.peek(&items_);
  // The pause keeps a caller that loops over peek with no connections from spinning.
  EXPECT_GE(tcptest::secondsSince(start), 0.04);
  EXPECT_EQ(items_.size(), 0u);
}

}  // namespace
