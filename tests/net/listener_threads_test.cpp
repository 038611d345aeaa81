// TCP listener threads: "TcpAccept" for each connection on a worker, the
// stream types and thread names, stopping, a taken port, the sniffer, and
// the reader pool's wake-up listener accepting only its own peer.
#include "net/listener_fixture.h"

namespace {

struct Accepted {
  std::string thread;
  KivDOMElement object;
  long port = 0;
  long service = 0;
};

class Listeners : public ListenerTest {
 protected:
  void SetUp() override {
    ListenerTest::SetUp();
    Recorder *real = nullptr;
    subscriber_ = recorder("accept", false, &real);
    real->then = [this](KivEvent &event) {
      Accepted a;
      a.thread = nameOf(KivProcess::getCurrThread());
      a.object = event.getEventObject();
      a.port = event.getParameters().get(0x4005FL).getInteger();
      a.service = a.object.getService();
      if (onAccept) onAccept(a.object);
      std::lock_guard<std::mutex> g(mutex_);
      accepted_.push_back(a);
    };
    dispatcher.subscribe(subscriber_, 0x4007CL);
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> g(mutex_);
      accepted_.clear();
    }
    ListenerTest::TearDown();
  }
  size_t acceptedCount() {
    std::lock_guard<std::mutex> g(mutex_);
    return accepted_.size();
  }
  Accepted acceptedAt(size_t i) {
    std::lock_guard<std::mutex> g(mutex_);
    return accepted_.at(i);
  }
  std::function<void(KivDOMElement &)> onAccept;

 private:
  KivObject subscriber_;
  std::mutex mutex_;
  std::vector<Accepted> accepted_;
};

TEST_F(Listeners, EachConnectionIsOneTcpAcceptOnAWorker) {
  struct Case {
    long type;
    long classID;
    char const *name;
  };
  Case const cases[] = {{0x4005D, kivClassTCPPacketStream, "KIV TCP/IP Listener"},
                        {0x4005E, kivClassTCPBufferStream, "KIV HTTP Listener"}};
  size_t before = 0;
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    int port = tcptest::deadPort();
    KivThread thread = KivProcess::startListenerThread(port, c.type, 77);
    ASSERT_NE(thread.getRealObj(), nullptr);
    EXPECT_EQ(nameOf(thread), c.name);
    client(port);
    ASSERT_TRUE(tcptest::waitFor([&] { return acceptedCount() == before + 1; }));
    Accepted a = acceptedAt(before);
    EXPECT_EQ(a.thread, "Worker");
    EXPECT_TRUE(a.object.isOfType(c.type));
    EXPECT_EQ(a.object.getClassID(), c.classID);
    EXPECT_EQ(a.port, port);
    EXPECT_EQ(a.service, 77);
    ++before;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(acceptedCount(), before) << "one event per connection";
}

TEST_F(Listeners, TheSubscriberAnswersOnTheConnection) {
  onAccept = [](KivDOMElement &object) {
    KivTCPPacketStream stream(object);
    signed char buffer[64];
    long n = stream.read(buffer, 0, sizeof buffer);
    if (n > 0) stream.write(buffer, 0, n);
    stream.flush();
  };
  int port = tcptest::deadPort();
  KivProcess::startListenerThread(port, 0x4005D, 0);
  int fd = client(port);
  ASSERT_TRUE(tcptest::sendAll(fd, tcptest::packet("ping")));
  EXPECT_EQ(tcptest::recvUpTo(fd, 12), tcptest::packet("ping"));
}

TEST_F(Listeners, AStopEndsTheListenerWithinAnAcceptWait) {
  int port = tcptest::deadPort();
  KivThread thread = KivProcess::startListenerThread(port, 0x4005D, 0);
  client(port);  // bound and accepting
  ASSERT_TRUE(tcptest::waitFor([&] { return acceptedCount() == 1; }));
  auto start = std::chrono::steady_clock::now();
  thread.setCommand(KIV_THREAD_CMD_STOP);
  thread.destroyThread();
  EXPECT_LT(tcptest::secondsSince(start), 3.0);
  EXPECT_EQ(tcptest::connectTo(port), -1) << "the port is closed";
}

// A listener run on a library thread whose stop came first.
std::atomic<bool> gStoppedRunEnded{false};
long runStopped(void *listener) {
  KivProcess::getCurrThread().setCommand(KIV_THREAD_CMD_STOP);
  static_cast<KivTCPListenerThread *>(listener)->run();
  gStoppedRunEnded = true;
  return 0;
}

TEST_F(Listeners, AStopBeforeTheFirstPassEndsItToo) {
  int port = tcptest::deadPort();
  KivTCPListenerThread listener(KivFactory::getObjectStatic(kivClassTCPListenerThread, 0L));
  listener.setPort(port);
  auto start = std::chrono::steady_clock::now();
  KivThread thread = KivProcess::createThread(&runStopped, &listener);
  ASSERT_NE(thread.getRealObj(), nullptr);
  ASSERT_TRUE(tcptest::waitFor([&] { return gStoppedRunEnded.load(); }));
  EXPECT_LT(tcptest::secondsSince(start), 1.5);
  EXPECT_EQ(tcptest::connectTo(port), -1) << "never bound";
}

TEST_F(Listeners, ATakenPortIsTriedAgainWithOneWarning) {
  auto holder = std::make_unique<tcptest::Listener>();
  int port = holder->port();
  KivProcess::startListenerThread(port, 0x4005D, 0);
  std::string warning = "Error binding TCP server on port " + std::to_string(port) + ": 8909";
  ASSERT_TRUE(tcptest::waitFor([&] { return log.count(warning) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  EXPECT_EQ(log.count(warning, KIV_LOG_WARNING), 1) << log.dump();
  holder.reset();
  client(port);
  EXPECT_TRUE(tcptest::waitFor([&] { return acceptedCount() == 1; }));
}

TEST_F(Listeners, ASnifferSetWhileRunningSeesLaterConnections) {
  onAccept = [](KivDOMElement &object) {
    KivTCPPacketStream stream(object);
    signed char buffer[64];
    stream.read(buffer, 0, sizeof buffer);
  };
  int port = tcptest::deadPort();
  KivProcess::startListenerThread(port, 0x4005D, 0);
  KivTCPListenerThread listener(KivProcess::getListenerThreads().at(0));
  ASSERT_TRUE(tcptest::sendAll(client(port), tcptest::packet("first")));
  ASSERT_TRUE(tcptest::waitFor([&] { return acceptedCount() == 1; }));
  // Outlives the streams that the events keep.
  static RecordingSniffer sniffer;
  listener.setSniffer(&sniffer);
  int fd = client(port);
  ASSERT_TRUE(tcptest::sendAll(fd, tcptest::packet("seen")));
  ASSERT_TRUE(tcptest::waitFor([&] { return acceptedCount() == 2; }));
  EXPECT_TRUE(tcptest::waitFor([&] { return sniffer.all('r').find("seen") != std::string::npos; }))
      << sniffer.all('r').size() << " " << sniffer.seen().size();
}

TEST_F(Listeners, SettersStoreWhatTheyAreGiven) {
  KivTCPListenerThread listener(KivFactory::getObjectStatic(kivClassTCPListenerThread, 0L));
  EXPECT_EQ(listener.getPort(), 2000);
  listener.setPort(81);
  EXPECT_EQ(listener.getPort(), 81);
  KivIPC ipc(KivFactory::getObjectStatic(kivClassIPC, 0L));
  listener.setIPC(ipc);
  EXPECT_EQ(listener.getIPC().getRealObj(), ipc.getRealObj());
  EXPECT_NE(KivTCPListenerThread(KivFactory::getObjectStatic(kivClassTCPListenerThread, 0L))
                .getIPC()
                .getRealObj(),
            nullptr)
      << "a channel of its own";
}

TEST_F(Listeners, PublisherByNameIsTheNamesTag) {
  // The publisher becomes the accepted stream's service.
  int port = tcptest::deadPort();
  KivTCPListenerThread listener(KivFactory::getObjectStatic(kivClassTCPListenerThread, 0L));
  listener.setPort(port);
  listener.setPublisher(KivString("TcpAccept"));
  KivThread thread = KivProcess::createThread(0, KivString("KIV TCP/IP Listener"), listener, 32000);
  client(port);
  ASSERT_TRUE(tcptest::waitFor([&] { return acceptedCount() == 1; }));
  EXPECT_EQ(acceptedAt(0).service, KivProcess::nameToTag(KivString("TcpAccept")));
  EXPECT_EQ(acceptedAt(0).service, 0x4007C);
  thread.setCommand(KIV_THREAD_CMD_STOP);
  KivProcess::destroyThread(thread);
}

TEST_F(Listeners, TheReaderTypeIsTheReaderPoolsOnly) {
  int port = tcptest::deadPort();
  KivThread thread = KivProcess::startListenerThread(port, -1, 0);
  EXPECT_EQ(nameOf(thread), "KIV Reader Listener");
  std::string warning = "A reader wake-up listener is made by the reader pool only: port " +
                        std::to_string(port) + " is not opened";
  ASSERT_TRUE(tcptest::waitFor([&] { return log.count(warning, KIV_LOG_WARNING) == 1; }));
  EXPECT_EQ(tcptest::connectTo(port), -1);
}

TEST_F(Listeners, SslOpensNothing) {
  int port = tcptest::deadPort();
  KivProcess::startListenerThread(port, 0x4005D, 0, 1);
  std::string error = "SSL is not supported: port " + std::to_string(port) + " is not opened";
  ASSERT_TRUE(tcptest::waitFor([&] { return log.count(error, KIV_LOG_ERROR) == 1; }));
  EXPECT_EQ(tcptest::connectTo(port), -1);
}

TEST_F(Listeners, TheWakeUpListenerAcceptsOnlyItsOwnPeer) {
  KivTCPServer server(KivFactory::getObjectStatic(kivClassTCPServer, 0L));
  KivRTCPServer *realServer = KivRTCPServer::of(server);
  realServer->_setLoopbackOnly();
  ASSERT_TRUE(realServer->_bindNow());
  int port = static_cast<int>(realServer->boundPort());
  int stranger = client(port);
  int own = client(port);
  KivTcpSocketAddress local;
  kivTcpSockLocalName(own, &local);
  KivReaderThread reader(KivFactory::getObjectStatic(kivClassReaderThread, 0L));
  KivRReaderThread *realReader = KivRReaderThread::of(reader);
  KivThread thread = kivStartReaderListener(server, kivTcpNetOrder32(local.address),
                                            kivTcpNetOrder16(local.port), reader);
  EXPECT_EQ(nameOf(thread), "KIV Reader Listener");
  ASSERT_TRUE(tcptest::waitFor([&] { return realReader->_hasWakeUpItem(); }));
  EXPECT_EQ(tcptest::recvToEnd(stranger), "") << "closed without a byte";
  EXPECT_TRUE(tcptest::waitFor([&] {
    return log.dump().find("Reader wake-up listener refused 127.0.0.1:") != std::string::npos;
  })) << log.dump();
  EXPECT_TRUE(tcptest::waitFor([&] {
    long status = thread.getStatus();
    return status != 0 && (status & KIV_THREAD_VALUE_ENDED);
  })) << "it ends after its connection";
  EXPECT_EQ(acceptedCount(), 0u) << "nothing published";
}

}  // namespace
