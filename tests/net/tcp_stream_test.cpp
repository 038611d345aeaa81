// The TCP client and the raw TCP stream over loopback connections: opening
// and its refusals, the read contract with peers that split, stall, close
// and reset, the sniffer, lent records, accepting, and the shared context.
#include <KivBinary.h>
#include <KivDOMWriter.h>

#include <thread>

#include "native/_KivTCPIP.h"
#include "net/KivRTCPStream.h"
#include "net/TcpTest.h"
#include "xml/KivDOMInternals.h"

using namespace tcptest;

namespace {

// Opens raw streams through the client, or from a listening record, and checks them against plain
// sockets on loopback. A refused open gives an empty handle and one log line. A read blocks until
// the length asked for has come; a time-out answers -1 and keeps the stream open, while the peer's
// close or reset closes it, after which reads and writes do nothing and log nothing. A connected
// stream holds one reference to a shared context and gives it back when it closes or its last
// handle goes, so the tests count references relative to a starting value.
class TcpStreamTest : public TcpTest {
 protected:
  KivTCPStream connectRaw(long timeout, int *peer) {
    return connect(kivClassTCPStream, timeout, peer);
  }
  static std::string readExactly(KivTCPStream const &s, long n) {
    std::vector<signed char> buffer(static_cast<size_t>(n) + 1);
    // One read call and no loop, so a short read comes back as a shorter string and fails the
    // comparison.
    long got = s.read(buffer.data(), 0, n);
    if (got <= 0) return std::string();
    return std::string(reinterpret_cast<char *>(buffer.data()), static_cast<size_t>(got));
  }
};

TEST_F(TcpStreamTest, ConnectToAPortNobodyListensOnGivesAnEmptyHandle) {
  KivTCPClient client = newClient();
  client.setPort(deadPort());
  client.setTCPStreamType(kivClassTCPStream);
  auto start = std::chrono::steady_clock::now();
  KivTCPStream s = client.openStream(1, -1);
  EXPECT_EQ(s.getRealObj(), nullptr);
  EXPECT_LT(secondsSince(start), 5.5);
  EXPECT_EQ(log.count("Error opening TCP client: 8908", KIV_LOG_WARNING), 1) << log.dump();
}

TEST_F(TcpStreamTest, ClientDefaultsAreAPacketStreamToTheLoopbackAddress) {
  KivTCPClient client = newClient();
  client.setPort(listener.port());
  KivTCPStream s = client.openStream(1, 20);
  ASSERT_NE(s.getRealObj(), nullptr) << log.dump();
  EXPECT_EQ(s.getClassID(), kivClassTCPPacketStream);
  EXPECT_TRUE(s.isOfType(kivClassTCPStream));
  EXPECT_TRUE(s.isOfType(kivClassIOStream));
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  close(peer);
  EXPECT_TRUE(client.isOfType(kivClassTCPClient));
}

TEST_F(TcpStreamTest, NeverOpenedStreamDoesNothingAndSaysNothing) {
  KivTCPStream s(KivFactory::getObjectStatic(kivClassTCPStream, 0L));
  ASSERT_NE(s.getRealObj(), nullptr);
  RecordingSniffer sniffer;
  s.setSniffer(&sniffer);
  signed char buffer[8] = {1, 2, 3};
  EXPECT_EQ(s.read(buffer, 0, 8), -1);
  // Length 0 answers -1 here as on an open stream, but nothing is logged: the bad-argument warning
  // belongs to a stream that is open.
  EXPECT_EQ(s.read(buffer, 0, 0), -1);
  s.write(buffer, 0, 3);
  s.write(static_cast<long>(7));
  EXPECT_EQ(s.peek(0, 1), 0);
  s.close();
  EXPECT_TRUE(sniffer.seen().empty());
  EXPECT_EQ(log.tcpLines(), 0) << log.dump();
}

TEST_F(TcpStreamTest, ReadOfZeroBytesIsABadArgument) {
  int peer;
  KivTCPStream s = connectRaw(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  signed char b[4];
  EXPECT_EQ(s.read(b, 0, 0), -1);
  EXPECT_EQ(log.count("Error reading TCP stream: 8900", KIV_LOG_WARNING), 1) << log.dump();
  EXPECT_EQ(s.read(b, -1, 4), -1);  // a negative offset reads nothing
  sendAll(peer, "ok");
  EXPECT_EQ(readExactly(s, 2), "ok");
}

TEST_F(TcpStreamTest, PeerCloseClosesTheStreamOnce) {
  int peer;
  KivTCPStream s = connectRaw(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  close(peer);
  closed(peer);
  signed char b[16];
  EXPECT_EQ(s.read(b, 0, 16), -1);
  // The peer's close is an ordinary end, logged as information. The code is in hexadecimal: 890f
  // is the 35087 of the packet stream's log.
  EXPECT_EQ(log.count("Error reading TCP stream: 890f", KIV_LOG_INFO), 1) << log.dump();
  EXPECT_EQ(log.count("Closing TCP stream", KIV_LOG_INFO), 1);
  log.clear();
  EXPECT_EQ(s.read(b, 0, 16), -1);
  s.write(b, 0, 4);
  EXPECT_EQ(log.tcpLines(), 0) << log.dump();
}

TEST_F(TcpStreamTest, TimeOutLeavesTheStreamOpenForTheNextRead) {
  int peer;
  KivTCPStream s = connectRaw(1, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  signed char b[3];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.read(b, 0, 3), -1);
  EXPECT_GE(secondsSince(start), 0.9);
  EXPECT_EQ(log.count("Error reading TCP stream: 8912", KIV_LOG_INFO), 1) << log.dump();
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 0);
  sendAll(peer, "xyz");
  EXPECT_EQ(readExactly(s, 3), "xyz");
}

// One read gets every byte asked for, however the peer splits them; the
// sniffer sees the pieces as they came.
TEST_F(TcpStreamTest, ReadGathersPiecesUpToTheLength) {
  int peer;
  KivTCPStream s = connectRaw(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  RecordingSniffer sniffer;
  s.setSniffer(&sniffer);
  std::string const data = pattern(100);
  std::thread sender([&] {
    // The pauses let the 1, 49 and 50 bytes arrive apart. The read goes on after the first byte
    // and answers 100, while the sniffer is called per piece received; the last two may still
    // merge, hence at least 2 events and not 3.
    sendAll(peer, data.substr(0, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sendAll(peer, data.substr(1, 49));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sendAll(peer, data.substr(50));
  });
  EXPECT_EQ(readExactly(s, 100), data);
  sender.join();
  auto seen = sniffer.seen();
  ASSERT_GE(seen.size(), 2u);
  for (auto const &e : seen) {
    EXPECT_EQ(e.kind, 'r');
    EXPECT_FALSE(e.bytes.empty());
  }
  EXPECT_EQ(sniffer.all('r'), data);
  EXPECT_EQ(seen.front().bytes, data.substr(0, 1));

  std::thread halves([&] {
    // The low byte comes first: 78 56, then 34 12, make 0x12345678. The first half alone must not
    // be taken for a value.
    sendAll(peer, std::string("\x78\x56", 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sendAll(peer, std::string("\x34\x12", 2));
  });
  EXPECT_EQ(s.readInt(), 0x12345678);
  halves.join();
}

TEST_F(TcpStreamTest, WritesAreLittleEndianAndSniffedBeforeTheyLeave) {
  int peer;
  KivTCPStream s = connectRaw(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  RecordingSniffer sniffer;
  // At each sniffer call, the peer holds exactly the bytes sniffed before.
  std::string received;
  int arrivedEarly = 0;
  sniffer.onWriteCheck = [&] {
    // Takes in what has left so far. In the call for the long, the sniffer has recorded 10 bytes
    // and the peer must hold 10; 14 would mean that the long was sent before it was shown.
    received += recvUpTo(peer, 1 << 20, 20);
    arrivedEarly += received.size() != sniffer.all('w').size();
  };
  s.setSniffer(&sniffer);
  writeBytes(s, "0123456789");
  s.write(static_cast<long>(0x01020304));
  s.write(static_cast<signed char>('z'));
  s.write(static_cast<unsigned short>(0x0A0B));
  s.write(KivString("hi"));
  // A long travels as 4 bytes and a short as 2, low byte first; a string is its bytes with neither
  // length nor end mark. That makes 10 + 4 + 1 + 2 + 2 = 19.
  std::string const expected = std::string("0123456789") + "\x04\x03\x02\x01" + "z\x0B\x0Ahi";
  received += recvUpTo(peer, expected.size() - received.size());
  EXPECT_EQ(received, expected);
  EXPECT_EQ(arrivedEarly, 0);
  auto seen = sniffer.seen();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].bytes, "0123456789");
  EXPECT_EQ(seen[1].bytes.size(), 4u);
  EXPECT_EQ(sniffer.all('w'), expected);
}

TEST_F(TcpStreamTest, ResetDuringWritesClosesTheStream) {
  int peer;
  KivTCPStream s = connectRaw(5, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  resetClose(peer);
  closed(peer);
  std::string const chunk = pattern(65536);
  // A write after the reset can still be accepted locally, so the loop goes on until the close is
  // logged, with 200 rounds as its limit.
  for (int i = 0; i < 200 && log.count("Closing TCP stream") == 0; ++i) writeBytes(s, chunk);
  EXPECT_EQ(log.count("Closing TCP stream"), 1) << log.dump();
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 1) << log.dump();
  RecordingSniffer sniffer;
  s.setSniffer(&sniffer);
  writeBytes(s, "after");
  EXPECT_TRUE(sniffer.seen().empty());  // closed: nothing is sent
}

// Refusals connect nothing: the listener sees no connection.
TEST_F(TcpStreamTest, RefusedRequestsReachNoListener) {
  struct Case {
    char const *what;
    std::function<void(KivTCPClient &)> set;
    std::string line;
    int level;
  };
  // 0x100 does not fit a byte and its low byte is 0, so a plain narrowing would end the host at
  // a.example and look up the wrong name.
  unsigned short wide[] = {'a', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0x100, 'b', 0};
  std::string const ssl =
      "SSL is not supported: no connection to 127.0.0.1:" + std::to_string(listener.port());
  // A host that cannot be used gives 8906 and a port outside 1 to 65535 gives 8900. Cutting 70000
  // to 16 bits would leave 70000 - 65536 = 4464, a valid port, so the range must be checked before
  // any narrowing. A trailing space is refused, not trimmed.
  std::vector<Case> cases = {
      {"ssl", [](KivTCPClient &c) { c.setSSL(); }, ssl, KIV_LOG_ERROR},
      {"wide host", [&](KivTCPClient &c) { c.setIPAddress(KivString(wide)); },
       "Error opening TCP client: 8906", KIV_LOG_WARNING},
      {"space in host", [&](KivTCPClient &c) { c.setIPAddress(KivString("127.0.0.1 ")); },
       "Error opening TCP client: 8906", KIV_LOG_WARNING},
      {"port 0", [](KivTCPClient &c) { c.setPort(0); }, "Error opening TCP client: 8900",
       KIV_LOG_WARNING},
      {"port 70000", [](KivTCPClient &c) { c.setPort(70000); }, "Error opening TCP client: 8900",
       KIV_LOG_WARNING},
      {"object class", [](KivTCPClient &c) { c.setTCPStreamType(kivClassObject); },
       "TCP client: class 0x40024 is not a TCP stream", KIV_LOG_WARNING},
      {"blob class", [](KivTCPClient &c) { c.setTCPStreamType(kivClassBinary); },
       "TCP client: class 0x40001 is not a TCP stream", KIV_LOG_WARNING},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    KivTCPClient client = newClient();
    // Starts from a target that works, so the refusal can come only from the field the case sets.
    client.setPort(listener.port());
    c.set(client);
    KivTCPStream s = client.openStream(1, 20);
    EXPECT_EQ(s.getRealObj(), nullptr);
    EXPECT_EQ(log.count(c.line, c.level), 1) << log.dump();
    EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 1) << log.dump();
    // A connection attempt would make the listening socket readable.
    EXPECT_FALSE(readable(listener.fd(), 50));
  }
}

TEST_F(TcpStreamTest, FiveArgumentOpenNamesItsOwnTarget) {
  KivTCPClient client = newClient();  // port 0: its own fields would connect nowhere
  KivTCPStream s =
      client.openStream(kivClassTCPBufferStream, KivString("127.0.0.1"), listener.port(), 1, 20);
  ASSERT_NE(s.getRealObj(), nullptr) << log.dump();
  EXPECT_EQ(s.getClassID(), kivClassTCPBufferStream);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  close(peer);
}

// The stream holds the context itself: its client may go first.
TEST_F(TcpStreamTest, StreamOutlivesItsClient) {
  long const before = kivTcpContextReferences();
  KivTCPStream s;
  {
    KivTCPClient client = newClient();
    client.setPort(listener.port());
    client.setTCPStreamType(kivClassTCPStream);
    s = client.openStream(1, 20);
  }
  ASSERT_NE(s.getRealObj(), nullptr);
  // The client is gone, so the one reference left is the stream's.
  EXPECT_EQ(kivTcpContextReferences(), before + 1);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  writeBytes(s, "ping");
  EXPECT_EQ(recvUpTo(peer, 4), "ping");
  sendAll(peer, "pong");
  EXPECT_EQ(readExactly(s, 4), "pong");
  s.close();
  // Given back by the close itself; the handle s is still alive.
  EXPECT_EQ(kivTcpContextReferences(), before);
  close(peer);
}

TEST_F(TcpStreamTest, ContextIsSharedAndUnloadedWithTheLastUser) {
  long const before = kivTcpContextReferences();
  int p1, p2;
  KivTCPStream a = connectRaw(20, &p1);
  KivTCPStream b = connectRaw(20, &p2);
  ASSERT_NE(a.getRealObj(), nullptr);
  ASSERT_NE(b.getRealObj(), nullptr);
  auto *ra = static_cast<_KIV_TCP_CONNBLK *>(a.getClient());
  auto *rb = static_cast<_KIV_TCP_CONNBLK *>(b.getClient());
  EXPECT_EQ(ra->context, rb->context);
  EXPECT_EQ(kivTcpContextReferences(), before + 2);
  a = KivTCPStream();  // the last handle closes it
  EXPECT_EQ(kivTcpContextReferences(), before + 1);
  EXPECT_TRUE(closedByPeer(p1));
  b.close();
  EXPECT_EQ(kivTcpContextReferences(), before);
}

TEST_F(TcpStreamTest, LentRecordIsUsedButNeverClosedOrReopened) {
  int p1, p2;
  KivTCPStream owner = connectRaw(20, &p1);
  KivTCPStream borrower = connectRaw(20, &p2);
  ASSERT_NE(owner.getRealObj(), nullptr);
  ASSERT_NE(borrower.getRealObj(), nullptr);
  void *own = borrower.getClient();
  // Puts the lender's record in front of the stream's own, which is kept and comes back with
  // setClient(nullptr).
  borrower.setClient(owner.getClient());
  EXPECT_EQ(borrower.getClient(), owner.getClient());
  writeBytes(borrower, "via");
  EXPECT_EQ(recvUpTo(p1, 3), "via");

  KivRTCPStream *real = kivDOMReal<KivRTCPStream>(borrower);
  ASSERT_NE(real, nullptr);
  // While a record is lent, an open answers 0 and tries no connection, so the lender's record
  // stays in place.
  EXPECT_EQ(real->openClient(nullptr, KivString("127.0.0.1"), listener.port(), 1, 20), 0);
  EXPECT_EQ(borrower.getClient(), owner.getClient());
  EXPECT_FALSE(readable(listener.fd(), 50));

  borrower.close();  // a lent record is the lender's to close
  writeBytes(owner, "still");
  EXPECT_EQ(recvUpTo(p1, 5), "still");

  borrower.setClient(nullptr);
  // The close above ended neither connection: the owner could still write, and the stream's own
  // record is back unchanged.
  EXPECT_EQ(borrower.getClient(), own);
  writeBytes(borrower, "own");  // its own connection is still there
  EXPECT_EQ(recvUpTo(p2, 3), "own");
}

TEST_F(TcpStreamTest, ReaderInterruptMarkStays) {
  KivTCPStream s(KivFactory::getObjectStatic(kivClassTCPStream, 0L));
  EXPECT_EQ(s.isReaderInterrupt(), 0);
  s.setReaderInterrupt();
  EXPECT_EQ(s.isReaderInterrupt(), 1);
}

TEST_F(TcpStreamTest, PeekWaitsForReadiness) {
  int peer;
  KivTCPStream s = connectRaw(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  // The second argument picks what is waited for: 0 is room to write, 1 is input. The first is the
  // longest wait, and 0 answers at once.
  EXPECT_EQ(s.peek(0, 0), 0);  // writable at once
  EXPECT_EQ(s.peek(0, 1), KIV_TCPIP_READ_TIMEOUT);
  sendAll(peer, "x");
  EXPECT_EQ(s.peek(10, 1), 0);
}

TEST_F(TcpStreamTest, OpenServerAcceptsOnANativeListeningRecord) {
  KivMemHandle context = 0;
  ASSERT_EQ(kivTcpContextAcquire(&context), 0);
  _KIV_TCP_CONNBLK listening{};
  // Port 0 lets the system choose, so the real port has to be read back from the record.
  ASSERT_EQ(_KivTCPIPListen(context, 0, "127.0.0.1", &listening, 0), 0);
  uint32_t address = 0;
  unsigned short port = 0;
  ASSERT_EQ(_KivTCPIPLocalAddress(&listening, &address, &port), 0);

  KivTCPStream s(KivFactory::getObjectStatic(kivClassTCPStream, 0L));
  KivRTCPStream *real = kivDOMReal<KivRTCPStream>(s);
  ASSERT_NE(real, nullptr);
  // openServer answers the other way round from the native calls: 1 is an accepted connection and
  // 0 is none, whereas _KivTCPIPListen answers 0 for success.
  EXPECT_EQ(real->openServer(listening, 1, 20), 0);  // nobody came: not logged
  EXPECT_EQ(log.tcpLines(), 0) << log.dump();

  int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  EXPECT_EQ(real->openServer(listening, 5, 20), 1);
  sendAll(c, "hello");
  EXPECT_EQ(readExactly(s, 5), "hello");
  // The stream closes its accepted connection; the listening record stays the caller's and is
  // closed at the end.
  s.close();
  EXPECT_TRUE(closedByPeer(c));
  close(c);

  KivTCPStream secure(KivFactory::getObjectStatic(kivClassTCPStream, 0L));
  secure.setSSL();
  EXPECT_EQ(kivDOMReal<KivRTCPStream>(secure)->openServer(listening, 1, 20), 0);
  EXPECT_EQ(log.countAtMost(KIV_LOG_ERROR), 1) << log.dump();

  // The record was opened with this context, so it is closed before the reference from
  // kivTcpContextAcquire goes back.
  _KivTCPIPClose(&listening);
  kivTcpContextRelease();
}

// Printing writes tags only; a copy is an unconnected stream.
TEST_F(TcpStreamTest, PrintingAndCopiesLeaveTheConnectionAlone) {
  int peer;
  KivTCPStream s = connectRaw(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  sendAll(peer, "unread");
  // Waits for the bytes to arrive, so printing and copying are tried with input pending.
  ASSERT_TRUE(s.peek(10, 1) == 0);
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
  writer.serializeAsXML(s, out);
  out.close();
  std::string const xml = readAll(out);
  EXPECT_NE(xml.find("KivTCPStream"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("dW5yZWFk"), std::string::npos) << xml;  // no Base64 of the bytes

  KivTCPStream copy(s.cloneNode(1));
  ASSERT_NE(copy.getRealObj(), nullptr);
  signed char b[6];
  EXPECT_EQ(copy.read(b, 0, 6), -1);
  // The copy has no connection and took nothing, so all six bytes are still there for the
  // original.
  EXPECT_EQ(readExactly(s, 6), "unread");
}

}  // namespace
