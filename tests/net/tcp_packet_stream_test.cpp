// The TCP packet stream against a plain-socket peer: the wire form of
// written messages, reading messages in pieces, bad and cut packets, the
// flush in each state, and printing.
#include <KivBinary.h>
#include <KivDOMWriter.h>

#include <thread>

#include "net/TcpTest.h"

using namespace tcptest;

namespace {

// Exchanges messages between a packet stream and a plain socket and compares the raw bytes, the
// return values and the log lines. A message is a run of packets, an 8-byte header of type and
// length before a payload of at most 32767 bytes, and a packet shorter than that ends it. Writes
// gather bytes until a packet is full or a flush sends the rest. A read receives packets until its
// buffer is full or the message ends, then answers -1 until a write starts the next exchange.
// connectPacket supplies the stream and the peer's socket.
class TcpPacketStreamTest : public TcpTest {};

struct WireCase {
  char const *what;
  std::vector<std::string> writes;  // each one write call; "#long0" writes (long) 0
  std::string wire;                 // what the peer gets after the flush
};

TEST_F(TcpPacketStreamTest, WrittenMessagesHaveTheWireForm) {
  std::string const big = pattern(40000);
  std::string const full = pattern(32767, 2);
  std::string const small = pattern(100, 3);
  std::string const ten = "0123456789";
  // Packets fill across write calls: 100 + 32667 = 32767 bytes go first and 40000 - 32667 = 7333
  // follow. A payload of exactly 32767 says that more comes, so that message needs an empty packet
  // as its end, and a flush with nothing written still sends one.
  std::vector<WireCase> cases = {
      {"ten bytes", {ten}, header(1, 10) + ten},
      {"nothing", {}, header(1, 0)},
      {"long 0", {"#long0"}, header(1, 4) + std::string(4, '\0')},
      {"40,000 bytes", {big}, packet(big.substr(0, 32767)) + packet(big.substr(32767))},
      {"exactly one packet", {full}, packet(full) + header(1, 0)},
      {"100 then 40,000",
       {small, big},
       packet(small + big.substr(0, 32667)) + packet(big.substr(32667))},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.what);
    int peer;
    KivTCPPacketStream s = connectPacket(20, &peer);
    ASSERT_NE(s.getRealObj(), nullptr);
    for (auto const &w : c.writes) {
      if (w == "#long0")
        s.write(static_cast<long>(0));
      else
        writeBytes(s, w);
    }
    s.flush();
    std::string const got = recvUpTo(peer, c.wire.size());
    EXPECT_EQ(got.size(), c.wire.size());
    EXPECT_TRUE(got == c.wire);
    EXPECT_FALSE(readable(peer, 20));  // nothing more
  }
}

TEST_F(TcpPacketStreamTest, FullPacketsLeaveBeforeTheFlush) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const big = pattern(40000);
  writeBytes(s, big);
  EXPECT_TRUE(recvUpTo(peer, 8 + 32767) == packet(big.substr(0, 32767)));
  EXPECT_FALSE(readable(peer, 20));
  // flush answers the payload bytes it sent, 40000 - 32767 = 7233, without the header's 8.
  EXPECT_EQ(s.flush(), 7233);
  EXPECT_TRUE(recvUpTo(peer, 8 + 7233) == packet(big.substr(32767)));
}

TEST_F(TcpPacketStreamTest, SnifferSeesTheHeaderThenThePayload) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  // Declared after the stream, the sniffer is destroyed before it, so the stream must let go of it
  // while both live.
  RecordingSniffer sniffer;
  s.setSniffer(&sniffer);
  writeBytes(s, "abc");
  s.flush();
  auto seen = sniffer.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].bytes, header(1, 3));
  EXPECT_EQ(seen[1].bytes, "abc");
  EXPECT_EQ(recvUpTo(peer, 11), packet("abc"));  // one send
  s.setSniffer(nullptr);                         // the close flushes: the sniffer goes first
}

TEST_F(TcpPacketStreamTest, ReadsOneMessageThenTheEndUntilTheNextWrite) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  sendAll(peer, packet("0123456789"));
  signed char b[4096];
  EXPECT_EQ(s.read(b, 0, 4096), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 10), "0123456789");
  // The second message is sent before the next read, so a read that ran past the end of the first
  // would deliver it.
  sendAll(peer, packet("next"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.read(b, 0, 4096), -1);  // the message ended: no receive
  EXPECT_LT(secondsSince(start), 1.0);
  writeBytes(s, "answer");
  s.flush();
  EXPECT_EQ(recvUpTo(peer, 14), packet("answer"));
  EXPECT_EQ(s.read(b, 0, 4096), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 4), "next");
}

TEST_F(TcpPacketStreamTest, LongMessageReadsInFullPieces) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const big = pattern(40000);
  // Sent from a second thread because a send this large can block until the reader takes bytes off
  // the connection.
  std::thread sender([&] { sendAll(peer, message(big)); });
  std::string got;
  std::vector<long> counts;
  signed char b[4096];
  // The first packet ends at 32767 = 7 * 4096 + 4095, so the eighth read takes its last byte from
  // the second packet and still answers 4096.
  for (;;) {
    long n = s.read(b, 0, 4096);
    if (n < 0) break;
    counts.push_back(n);
    got.append(reinterpret_cast<char *>(b), static_cast<size_t>(n));
  }
  // Joined ahead of the ASSERT, which returns from the test: destroying a thread that is still
  // joinable terminates the program.
  sender.join();
  EXPECT_TRUE(got == big);
  ASSERT_EQ(counts.size(), 10u);
  for (size_t i = 0; i + 1 < counts.size(); ++i) EXPECT_EQ(counts[i], 4096) << i;
  EXPECT_EQ(counts.back(), 40000 - 9 * 4096);
}

TEST_F(TcpPacketStreamTest, AnyPacketTypeReadsAndAnEmptyPacketEndsNothingDelivered) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  RecordingSniffer sniffer;
  s.setSniffer(&sniffer);
  signed char b[64];
  // Zero bytes asked for gives 0 here, where an open raw stream answers -1 and logs a bad
  // argument.
  EXPECT_EQ(s.read(b, 0, 0), 0);
  EXPECT_TRUE(sniffer.seen().empty());  // no receive

  sendAll(peer, packet("seven", 7));
  EXPECT_EQ(s.read(b, 0, 64), 5);
  writeBytes(s, "");  // a write starts the next exchange
  sendAll(peer, header(1, 0) + packet("then"));
  EXPECT_EQ(s.read(b, 0, 64), -1);  // the empty message
  // An empty message delivers nothing and so leaves no end to stop at: this read goes on to the
  // next message without a write between.
  EXPECT_EQ(s.read(b, 0, 64), 4);   // the next one
  EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 4), "then");
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 0) << log.dump();
  s.setSniffer(nullptr);
}

TEST_F(TcpPacketStreamTest, MessageOfFullPacketsEndsWithItsEmptyPacket) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const full = pattern(32767);
  std::thread sender([&] { sendAll(peer, message(full)); });
  EXPECT_TRUE(readAll(s, 40000) == full);
  sender.join();
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 0) << log.dump();
}

// Bad and cut packets from the peer: -1, the stream closed, one warning.
TEST_F(TcpPacketStreamTest, BadOrCutPacketsCloseTheStream) {
  struct Case {
    char const *what;
    std::string bytes;
    bool thenClose;  // else silence past the time-out
    std::string line;
  };
  // The length is taken as unsigned: 0xFFFFFFFF is reported as 4294967295 and refused, not read as
  // -1. The limit 32767 itself passes, so 0x8000 = 32768 is the first length refused. The cut
  // cases count the part that was being received: 3 of 10 payload bytes, 5 of 8 header bytes, and
  // 0 of 8 where a full packet promised another.
  std::vector<Case> cases = {
      {"oversize", header(1, 0x8000), false, "Packet length 32768 above 32767, closing TCP stream"},
      {"huge", header(1, 0xFFFFFFFFu) + "x", false,
       "Packet length 4294967295 above 32767, closing TCP stream"},
      {"payload cut by a close", header(1, 10) + "abc", true,
       "Packet cut short (3 of 10 bytes), closing TCP stream"},
      {"header cut by silence", header(1, 10).substr(0, 5), false,
       "Packet cut short (5 of 8 bytes), closing TCP stream"},
      {"next header missing", packet(pattern(32767)), false,
       "Packet cut short (0 of 8 bytes), closing TCP stream"},
      {"next header cut by a close", packet(pattern(32767)) + "\x01", true,
       "Packet cut short (1 of 8 bytes), closing TCP stream"},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    int peer;
    // The time-out is 1 second because the cases cut by silence wait it out.
    KivTCPPacketStream s = connectPacket(1, &peer);
    ASSERT_NE(s.getRealObj(), nullptr);
    sendAll(peer, c.bytes);
    if (c.thenClose) {
      // Closing just the sending half gives the stream an end of input while the peer can still
      // receive, which the check on how the stream closed needs.
      shutdown(peer, SHUT_WR);
    }
    signed char b[40000];
    // The buffer is larger than a full packet, so after 32767 bytes the read goes on to the next
    // header; when that fails it answers -1 and not the bytes already received.
    EXPECT_EQ(s.read(b, 0, 40000), -1);
    EXPECT_EQ(log.count(c.line, KIV_LOG_WARNING), 1) << log.dump();
    EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 1) << log.dump();
    EXPECT_TRUE(closedByPeer(peer));  // closed without a flush: no packet first
    EXPECT_EQ(s.read(b, 0, 10), -1);
  }
}

TEST_F(TcpPacketStreamTest, SilenceBeforeAMessageKeepsTheStreamOpen) {
  int peer;
  KivTCPPacketStream s = connectPacket(1, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  signed char b[64];
  // Not one byte of a message had come, so the time-out is ordinary: logged as information, the
  // stream left open. The same silence inside a message closes it.
  EXPECT_EQ(s.read(b, 0, 64), -1);
  // The code is printed in decimal here: 35090 is 0x8912, which the raw stream logs as 8912 for
  // its own time-out.
  EXPECT_EQ(log.count("Error reading packet: 35090", KIV_LOG_INFO), 1) << log.dump();
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 0) << log.dump();
  sendAll(peer, packet("late"));
  EXPECT_EQ(s.read(b, 0, 64), 4);
}

TEST_F(TcpPacketStreamTest, PeerCloseBetweenMessagesClosesTheStream) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  close(peer);
  closed(peer);
  signed char b[64];
  EXPECT_EQ(s.read(b, 0, 64), -1);
  EXPECT_EQ(log.count("Error reading packet: 35087", KIV_LOG_INFO), 1) << log.dump();
  EXPECT_EQ(log.count("Closing TCP stream", KIV_LOG_INFO), 1);
  EXPECT_EQ(log.countAtMost(KIV_LOG_WARNING), 0) << log.dump();
  EXPECT_EQ(s.peek(0, 1), 0);  // closed: answers at once
}

TEST_F(TcpPacketStreamTest, FlushOfANeverOpenedStream) {
  KivTCPPacketStream s(KivFactory::getObjectStatic(kivClassTCPPacketStream, 0L));
  ASSERT_NE(s.getRealObj(), nullptr);
  EXPECT_EQ(s.flush(), 0);
  EXPECT_EQ(log.count("Error flushing packet: 35072", KIV_LOG_WARNING), 1) << log.dump();
  signed char b[4];
  EXPECT_EQ(s.read(b, 0, 4), -1);
}

TEST_F(TcpPacketStreamTest, CloseAfterAnExchangeSendsOneEmptyPacket) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  sendAll(peer, packet("request"));
  EXPECT_EQ(readAll(s), "request");
  s.close();
  EXPECT_EQ(recvToEnd(peer), header(1, 0));
}

TEST_F(TcpPacketStreamTest, FlushMidReadNeverEchoesReceivedBytes) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const big = pattern(40000);
  std::thread sender([&] { sendAll(peer, message(big)); });
  signed char b[100];
  EXPECT_EQ(s.read(b, 0, 100), 100);
  sender.join();
  // The stream still has 40000 - 100 = 39900 bytes to deliver, yet the flush counts what was
  // written, nothing, and sends an empty packet.
  EXPECT_EQ(s.flush(), 0);
  EXPECT_EQ(recvUpTo(peer, 8), header(1, 0));
  writeBytes(s, "xy");
  EXPECT_EQ(s.flush(), 2);
  EXPECT_EQ(recvUpTo(peer, 10), packet("xy"));
  EXPECT_FALSE(readable(peer, 20));
}

TEST_F(TcpPacketStreamTest, WriteAfterReadStartsAtItsOwnFirstByte) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  sendAll(peer, packet("0123456789"));
  signed char b[4];
  EXPECT_EQ(s.read(b, 0, 4), 4);  // mid-message
  writeBytes(s, "ab");
  s.flush();
  // Four of ten received bytes were read; the packet must carry length 2 and start at the a, not
  // at the read position.
  EXPECT_EQ(recvUpTo(peer, 10), packet("ab"));
}

TEST_F(TcpPacketStreamTest, ReadSendsAMessageLeftUnflushedFirst) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  writeBytes(s, "question");
  sendAll(peer, packet("reply"));
  // The read flushes before it receives: a peer that answers after seeing the question would
  // otherwise keep both sides waiting.
  EXPECT_EQ(readAll(s), "reply");
  EXPECT_EQ(recvUpTo(peer, 16), packet("question"));
}

TEST_F(TcpPacketStreamTest, FailedFlushClosesTheStream) {
  int peer;
  KivTCPPacketStream s = connectPacket(5, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  resetClose(peer);
  closed(peer);
  std::string const chunk = pattern(20000);
  // The first sends after a reset can still succeed locally, so the loop writes until the close is
  // logged, at most 200 times. A chunk of 20000 bytes stays below a full packet and leaves at the
  // flush, which makes the flush the call that fails.
  for (int i = 0; i < 200 && log.count("Closing TCP stream") == 0; ++i) {
    writeBytes(s, chunk);
    s.flush();
  }
  EXPECT_EQ(log.count("Closing TCP stream"), 1) << log.dump();
  int failures = 0;
  for (char const *code : {"Error flushing packet: 35089", "Error flushing packet: 35087"})
    failures += log.count(code, KIV_LOG_WARNING);
  EXPECT_EQ(failures, 1) << log.dump();
  RecordingSniffer sniffer;
  s.setSniffer(&sniffer);
  writeBytes(s, "more");
  EXPECT_TRUE(sniffer.seen().empty());
}

TEST_F(TcpPacketStreamTest, PrintingWritesTagsAndLeavesTheMessage) {
  int peer;
  KivTCPPacketStream s = connectPacket(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  sendAll(peer, packet("the message"));
  ASSERT_EQ(s.peek(10, 1), 0);
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
  writer.serializeAsXML(s, out);
  out.close();
  std::string const xml = readAll(out);
  EXPECT_NE(xml.find("TcpPacketStream"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("message"), std::string::npos) << xml;
  // Printing must take nothing from the connection: the whole message is still there to read.
  EXPECT_EQ(readAll(s), "the message");
}

}  // namespace
