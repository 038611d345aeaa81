// The buffered TCP stream against a plain-socket peer: lines and their
// ends across receives, reads after a CR, buffered writes and when they
// leave, unread input kept across a write, and the line bound.
#include <thread>

#include "net/TcpTest.h"

using namespace tcptest;

namespace {

class TcpBufferStreamTest : public TcpTest {
 protected:
  // A line as text, or "<none>" for an empty handle.
  static std::string lineOf(KivString const &line) {
    if (line.getRealObj() == nullptr) return "<none>";
    return narrow(line);
  }
  static std::string narrow(KivString const &s) {
    std::string out;
    for (long i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.charAt(i)));
    return out;
  }
  static std::string readSome(KivTCPBufferStream const &s, long n) {
    std::vector<signed char> b(static_cast<size_t>(n));
    long got = s.read(b.data(), 0, n);
    if (got <= 0) return "<end>";
    return std::string(reinterpret_cast<char *>(b.data()), static_cast<size_t>(got));
  }
};

struct LineCase {
  char const *what;
  std::vector<std::string> pieces;  // sent apart, each after the stream took the one before
  std::vector<std::string> lines;   // readLine answers, then the peer has closed
};

TEST_F(TcpBufferStreamTest, LinesEndAtLfCrAndCrLf) {
  std::vector<LineCase> cases = {
      {"LF and an empty line", {"AB\n\n"}, {"AB", "", "<none>"}},
      {"CR LF at the end", {"a\r\n"}, {"a", "<none>"}},
      {"lone CR", {"a\rb\n"}, {"a", "b", "<none>"}},
      {"LF then CR", {"a\n\rb\n"}, {"a", "", "b", "<none>"}},
      {"CR LF split over receives", {"one\r", "\ntwo\n"}, {"one", "two", "<none>"}},
      {"line over receives", {"ab", "cd", "ef\n"}, {"abcdef", "<none>"}},
      {"last line without an end", {"x\ny"}, {"x", "y", "<none>"}},
      {"NUL bytes kept", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3), "<none>"}},
      {"nothing", {}, {"<none>"}},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.what);
    int peer;
    KivTCPBufferStream s = connectBuffered(20, &peer);
    ASSERT_NE(s.getRealObj(), nullptr);
    std::vector<std::string> got;
    if (c.pieces.size() <= 1) {
      if (!c.pieces.empty()) sendAll(peer, c.pieces[0]);
      shutdown(peer, SHUT_WR);
      for (size_t i = 0; i < c.lines.size(); ++i) got.push_back(lineOf(s.readLine()));
    } else {
      // Each piece goes once the stream waits for it (its buffer is used up).
      std::thread sender([&] {
        for (auto const &p : c.pieces) {
          sendAll(peer, p);
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        shutdown(peer, SHUT_WR);
      });
      for (size_t i = 0; i < c.lines.size(); ++i) got.push_back(lineOf(s.readLine()));
      sender.join();
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST_F(TcpBufferStreamTest, ReadsAfterALineThatEndedAtCr) {
  struct Case {
    char const *what;
    std::string after;  // sent after "L\r" was read as a line
    std::vector<long> reads;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"LF not directly after the CR", "x\ny", {1, 2}, {"x", "\ny"}},
      {"LF directly after the CR", "\n1234", {4}, {"1234"}},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.what);
    int peer;
    KivTCPBufferStream s = connectBuffered(20, &peer);
    ASSERT_NE(s.getRealObj(), nullptr);
    sendAll(peer, "L\r");
    EXPECT_EQ(lineOf(s.readLine()), "L");
    sendAll(peer, c.after);
    for (size_t i = 0; i < c.reads.size(); ++i) EXPECT_EQ(readSome(s, c.reads[i]), c.expected[i]);
  }
}

TEST_F(TcpBufferStreamTest, ReadDeliversTheLengthAskedAcrossReceives) {
  int peer;
  KivTCPBufferStream s = connectBuffered(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const data = pattern(100000);
  std::thread sender([&] {
    sendAll(peer, data.substr(0, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sendAll(peer, data.substr(10));
    shutdown(peer, SHUT_WR);
  });
  EXPECT_EQ(readSome(s, 60000), data.substr(0, 60000));
  EXPECT_EQ(readSome(s, 60000), data.substr(60000));  // the rest, then the peer closed
  EXPECT_EQ(readSome(s, 10), "<end>");
  sender.join();
  signed char b[1];
  EXPECT_EQ(s.read(b, 0, 0), -1);
}

TEST_F(TcpBufferStreamTest, FullBuffersLeaveAtOnceTheRestOnFlush) {
  int peer;
  KivTCPBufferStream s = connectBuffered(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const exact = pattern(32767);
  writeBytes(s, exact);
  EXPECT_TRUE(recvUpTo(peer, 32767) == exact);  // no flush needed
  std::string const big = pattern(40000, 2);
  writeBytes(s, big);
  EXPECT_TRUE(recvUpTo(peer, 32767) == big.substr(0, 32767));
  EXPECT_FALSE(readable(peer, 20));
  EXPECT_EQ(s.flush(), 7233);
  EXPECT_TRUE(recvUpTo(peer, 7233) == big.substr(32767));
}

TEST_F(TcpBufferStreamTest, PendingOutputLeavesOnCloseReadAndReadLine) {
  for (char const *trigger : {"close", "read", "readLine"}) {
    SCOPED_TRACE(trigger);
    int peer;
    KivTCPBufferStream s = connectBuffered(20, &peer);
    ASSERT_NE(s.getRealObj(), nullptr);
    writeBytes(s, "pending");
    EXPECT_FALSE(readable(peer, 20));
    sendAll(peer, "r\n");
    std::string t = trigger;
    if (t == "close") {
      s.close();
    } else if (t == "read") {
      EXPECT_EQ(readSome(s, 2), "r\n");
    } else {
      EXPECT_EQ(lineOf(s.readLine()), "r");
    }
    EXPECT_EQ(recvUpTo(peer, 7), "pending");
  }
}

TEST_F(TcpBufferStreamTest, UnreadInputSurvivesAWrite) {
  int peer;
  KivTCPBufferStream s = connectBuffered(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  sendAll(peer, "ab\ncd\n");
  EXPECT_EQ(lineOf(s.readLine()), "ab");
  writeBytes(s, "x");
  EXPECT_EQ(s.flush(), 1);
  EXPECT_EQ(recvUpTo(peer, 1), "x");
  EXPECT_EQ(lineOf(s.readLine()), "cd");
}

TEST_F(TcpBufferStreamTest, EndlessLineClosesTheStream) {
  int peer;
  KivTCPBufferStream s = connectBuffered(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::string const chunk(65536, 'z');
  std::thread sender([&] {
    for (int i = 0; i < 16; ++i)
      if (!sendAll(peer, chunk)) break;
  });
  KivString line = s.readLine();
  EXPECT_EQ(line.getRealObj(), nullptr);
  EXPECT_EQ(log.count("Line longer than 1048576 bytes, closing TCP stream", KIV_LOG_WARNING), 1)
      << log.dump();
  sender.join();
  EXPECT_TRUE(closedByPeer(peer));
  EXPECT_EQ(s.readLine().getRealObj(), nullptr);

  // Just under the bound is a line.
  int peer2;
  KivTCPBufferStream t = connectBuffered(20, &peer2);
  ASSERT_NE(t.getRealObj(), nullptr);
  std::string const longest(1048575, 'q');
  std::thread sender2([&] { sendAll(peer2, longest + "\n"); });
  KivString ok = t.readLine();
  sender2.join();
  ASSERT_NE(ok.getRealObj(), nullptr);
  EXPECT_EQ(ok.length(), 1048575);
}

TEST_F(TcpBufferStreamTest, StringBuffersComeFromTheFactory) {
  int peer;
  KivTCPBufferStream s = connectBuffered(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  KivFactory::unregisterClass(kivClassStringBuffer);  // the line is gathered all the same
  std::thread sender([&] {
    sendAll(peer, "he");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sendAll(peer, "llo\n");
  });
  EXPECT_EQ(lineOf(s.readLine()), "hello");
  sender.join();
}

}  // namespace
