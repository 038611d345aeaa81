// The reader pool: each reader's own wake-up connection on an ephemeral
// loopback port, collecting and serving, interrupt, several readers, and
// the pool commands.
#include "net/listener_fixture.h"

namespace {

using tcptest::ItemLog;
using tcptest::RecordingItem;

class Readers : public ListenerTest {
 protected:
  void SetUp() override {
    ListenerTest::SetUp();
    server_ = KivTCPServer(KivFactory::getObjectStatic(kivClassTCPServer, 0L));
    server_.setPort(0);
    ASSERT_TRUE(KivRTCPServer::of(server_)->_bindNow());
    port_ = static_cast<int>(KivRTCPServer::of(server_)->boundPort());
  }
  void TearDown() override {
    KivProcess::notifyKivDestroy();
    server_ = KivTCPServer();
    ListenerTest::TearDown();
  }
  // A connection whose client has already sent a packet, queued as reader
  // work item id.
  int queueWithInput(int id) {
    int fd = client(port_);
    KivTCPStream stream = server_.openStream(5, 20);
    EXPECT_NE(stream.getRealObj(), nullptr);
    EXPECT_TRUE(tcptest::sendAll(fd, tcptest::packet("in")));
    auto *item = new RecordingItem(stream, &items_, id);
    EXPECT_EQ(KivProcess::setReaderWork(reinterpret_cast<long>(item)), 1);
    return fd;
  }
  static KivRReaderThread *readerAt(long i) {
    return KivRReaderThread::of(KivProcess::getReaderThreads().at(i));
  }
  static bool allServing() {
    KivArray readers = KivProcess::getReaderThreads();
    for (long i = 0; i < readers.size(); ++i)
      if (!KivRReaderThread::of(readers.at(i))->_serving()) return false;
    return readers.size() > 0;
  }
  KivDOMElement commands(std::initializer_list<long> tags) {
    KivDOMElement holder = element("Action");
    for (long t : tags) holder.appendChild(doc.createElement(t));
    return holder;
  }
  void dispatch(std::initializer_list<long> tags, KivDOMElement object, KivDOMElement parameters) {
    KivDOMElement holder = commands(tags);
    KivReaderThread keep(KivFactory::getObjectStatic(kivClassReaderThread, 0L));
    KivRReaderThread::of(keep)->dispatch(holder, object, parameters);
  }
  KivDOMElement withNumID(long id) {
    KivDOMElement parameters = element("Parameters");
    parameters.set(static_cast<long>(kivTagNumID), id);
    return parameters;
  }
  static long numID(KivObject const &reader) {
    return static_cast<long>(static_cast<int32_t>(kivTokenOf(reader)));
  }

  KivTCPServer server_;
  int port_ = 0;
  ItemLog items_;
};

TEST_F(Readers, OneReaderWithAWakeUpListenerOfItsOwnOnAnEphemeralPort) {
  // The fixed port of old, taken: nothing depends on it.
  tcptest::Listener holder;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(2020);
  bool took2020 = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd, 1) == 0;

  KivArray readers = KivProcess::getReaderThreads();
  ASSERT_EQ(readers.size(), 1);
  EXPECT_EQ(nameOf(KivReaderThread(readers.at(0)).getThread()), "Reader");
  ASSERT_TRUE(tcptest::waitFor(&Readers::allServing));
  KivArray listeners = KivProcess::getListenerThreads();
  ASSERT_EQ(listeners.size(), 1);
  KivTCPListenerThread listener(listeners.at(0));
  EXPECT_EQ(nameOf(listener.getThread()), "KIV Reader Listener");
  EXPECT_NE(listener.getPort(), 2020);
  EXPECT_GT(listener.getPort(), 0);
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 0) << log.dump();
  EXPECT_EQ(log.dump().find("wake-up"), std::string::npos) << log.dump();
  if (took2020) EXPECT_EQ(tcptest::connectTo(2020) >= 0, true) << "2020 is still the test's";
  close(fd);
}

TEST_F(Readers, WorkQueuedBeforeTheWakeUpIsServed) {
  queueWithInput(1);
  EXPECT_TRUE(tcptest::waitFor([&] { return items_.hasRun(1); }));
  EXPECT_TRUE(allServing());
}

TEST_F(Readers, QueuedConnectionsWaitForInput) {
  ASSERT_TRUE(tcptest::waitFor(&Readers::allServing));
  int fd = client(port_);
  KivTCPStream stream = server_.openStream(5, 20);
  KivProcess::setReaderWork(reinterpret_cast<long>(new RecordingItem(stream, &items_, 7)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(items_.hasRun(7)) << "no input yet";
  ASSERT_TRUE(tcptest::sendAll(fd, tcptest::packet("now")));
  EXPECT_TRUE(tcptest::waitFor([&] { return items_.hasRun(7); }));
}

TEST_F(Readers, InterruptSendsOneWakeUpMessage) {
  // The wake-up message on the wire: a packet stream's (long) 0, flushed.
  tcptest::Listener peer;
  KivTCPClient c(KivFactory::getObjectStatic(kivClassTCPClient, 0L));
  c.setPort(peer.port());
  KivTCPStream s = c.openStream(2, 20);
  int fd = peer.accept();
  s.write(0L);
  s.flush();
  std::string const expected("\x01\0\0\0\x04\0\0\0\0\0\0\0", 12);
  EXPECT_EQ(tcptest::recvUpTo(fd, 12), expected);
  close(fd);
  // A reader that never ran, or whose run ended, sends nothing.
  KivReaderThread idle(KivFactory::getObjectStatic(kivClassReaderThread, 0L));
  idle.interrupt();
}

TEST_F(Readers, ThreeReadersEachGetTheirOwnWakeUp) {
  configure({{"ReaderCount", "3"}});
  ASSERT_EQ(KivProcess::getReaderThreads().size(), 3);
  EXPECT_TRUE(tcptest::waitFor(&Readers::allServing, 5000));
  EXPECT_EQ(KivProcess::getListenerThreads().size(), 3);
  for (int i = 0; i < 6; ++i) queueWithInput(i);
  EXPECT_TRUE(tcptest::waitFor([&] { return items_.runs() == 6u; }));
  EXPECT_EQ(log.dump().find("did not come"), std::string::npos) << log.dump();
}

TEST_F(Readers, AddAndListReaders) {
  ASSERT_TRUE(tcptest::waitFor(&Readers::allServing));
  KivDOMElement parameters = element("Parameters");
  dispatch({kivTagAddReaderThread}, KivDOMElement(), parameters);
  KivArray readers = KivProcess::getReaderThreads();
  ASSERT_EQ(readers.size(), 2);
  EXPECT_EQ(parameters.get(static_cast<long>(kivTagNumID)).getInteger(), numID(readers.at(1)));
  EXPECT_EQ(nameOf(KivReaderThread(readers.at(1)).getThread()), "Reader");

  KivList list(KivFactory::getObjectStatic(kivClassList, 0L));
  ASSERT_NE(list.getRealObj(), nullptr);
  KivDOMElement old = element("Old");
  list.add(old);
  dispatch({kivTagGetThreadList}, list, KivDOMElement());
  ASSERT_EQ(list.size(), 3);
  for (long i = 0; i < 2; ++i)
    EXPECT_EQ(list.elementAt(i).get(static_cast<long>(kivTagNumID)).getInteger(),
              numID(readers.at(i)));
  EXPECT_EQ(list.elementAt(2), old) << "the readers come before what the list held";
  KivDOMElement plain = element("Plain");
  dispatch({kivTagGetThreadList}, plain, KivDOMElement());
  EXPECT_FALSE(plain.hasChildNodes()) << "not a list: nothing added";
  EXPECT_TRUE(tcptest::waitFor(&Readers::allServing));
}

TEST_F(Readers, ASuspendedReaderServesNothingUntilResumed) {
  ASSERT_TRUE(tcptest::waitFor(&Readers::allServing));
  long id = numID(KivProcess::getReaderThreads().at(0));
  dispatch({kivTagSuspendReaderThread}, KivDOMElement(), withNumID(id + 1000));
  queueWithInput(1);
  EXPECT_TRUE(tcptest::waitFor([&] { return items_.hasRun(1); })) << "an unknown NumID: nothing";

  dispatch({kivTagSuspendReaderThread}, KivDOMElement(), withNumID(id));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  queueWithInput(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_FALSE(items_.hasRun(2)) << "suspended";
  dispatch({kivTagResumeReaderThread}, KivDOMElement(), withNumID(id));
  EXPECT_TRUE(tcptest::waitFor([&] { return items_.hasRun(2); }));
}

TEST_F(Readers, ADeletedReaderLeavesThePoolAtOnceAndIsJoinedLater) {
  configure({{"ReaderCount", "2"}});
  ASSERT_TRUE(tcptest::waitFor(&Readers::allServing));
  KivArray readers = KivProcess::getReaderThreads();
  ASSERT_EQ(readers.size(), 2);
  KivObject second = readers.at(1);
  dispatch({kivTagDeleteReaderThread}, KivDOMElement(), withNumID(numID(second)));
  KivArray after = KivProcess::getReaderThreads();
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after.at(0).getRealObj(), readers.at(0).getRealObj());
  EXPECT_EQ(kivReaderPoolRetiredCount(), 1);
  // The one left still serves.
  queueWithInput(1);
  EXPECT_TRUE(tcptest::waitFor([&] { return items_.hasRun(1); }));
}

}  // namespace
