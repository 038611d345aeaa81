// TCP streams across threads: clients on several threads connecting at
// once to packet streams accepted by a server thread, each exchange on the
// shared process context, and a stream handed from its creator to another
// thread and back.
#include <atomic>
#include <thread>

#include "native/_KivTCPIP.h"
#include "net/KivRTCPStream.h"
#include "net/TcpTest.h"
#include "xml/KivDOMInternals.h"

using namespace tcptest;

namespace {

class TcpStreamThreadsTest : public TcpTest {};

TEST_F(TcpStreamThreadsTest, ConcurrentClientsExchangeWithAcceptedStreams) {
  long const before = kivTcpContextReferences();
  KivMemHandle context = 0;
  ASSERT_EQ(kivTcpContextAcquire(&context), 0);
  _KIV_TCP_CONNBLK listening{};
  ASSERT_EQ(_KivTCPIPListen(context, 0, "127.0.0.1", &listening, 0), 0);
  uint32_t address = 0;
  unsigned short port = 0;
  ASSERT_EQ(_KivTCPIPLocalAddress(&listening, &address, &port), 0);

  constexpr int kClients = 4;
  constexpr int kRounds = 5;
  std::atomic<int> served{0};
  std::thread server([&] {
    std::vector<std::thread> echoes;
    for (int i = 0; i < kClients * kRounds; ++i) {
      KivTCPPacketStream s(KivFactory::getObjectStatic(kivClassTCPPacketStream, 0L));
      if (kivDOMReal<KivRTCPStream>(s)->openServer(listening, 10, 20) != 1) break;
      echoes.emplace_back([s, &served] {
        std::string const got = readAll(s);
        writeBytes(s, got);
        s.flush();
        s.close();
        ++served;
      });
    }
    for (auto &t : echoes) t.join();
  });

  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      KivTCPClient client = newClient();
      client.setPort(port);
      for (int r = 0; r < kRounds; ++r) {
        KivTCPStream s = client.openStream(1, 20);
        if (s.getRealObj() == nullptr) continue;
        std::string const message = pattern(1000 + 20000 * r, c * 10 + r);
        writeBytes(s, message);
        s.flush();
        if (readAll(s) == message) ++good;
        s.close();
      }
    });
  }
  for (auto &t : clients) t.join();
  server.join();
  EXPECT_EQ(good.load(), kClients * kRounds) << log.dump();
  EXPECT_EQ(served.load(), kClients * kRounds);
  _KivTCPIPClose(&listening);
  kivTcpContextRelease();
  EXPECT_EQ(kivTcpContextReferences(), before);
}

TEST_F(TcpStreamThreadsTest, StreamMadeOnOneThreadServesAnother) {
  int peer;
  KivTCPBufferStream s = connectBuffered(20, &peer);
  ASSERT_NE(s.getRealObj(), nullptr);
  std::thread other([&] {
    writeBytes(s, "from the other thread\n");
    s.flush();
  });
  EXPECT_EQ(recvUpTo(peer, 22), "from the other thread\n");
  other.join();
  sendAll(peer, "answer\n");
  KivString line = s.readLine();
  ASSERT_NE(line.getRealObj(), nullptr);
  EXPECT_EQ(line.length(), 6);

  // Two threads writing at once: each call whole, one at a time.
  std::thread a([&] {
    for (int i = 0; i < 200; ++i) writeBytes(s, "aaaa");
  });
  std::thread b([&] {
    for (int i = 0; i < 200; ++i) writeBytes(s, "bbbb");
  });
  a.join();
  b.join();
  s.flush();
  std::string const got = recvUpTo(peer, 1600);
  ASSERT_EQ(got.size(), 1600u);
  for (size_t i = 0; i < got.size(); i += 4) EXPECT_EQ(got.substr(i, 4), std::string(4, got[i]));
}

}  // namespace
