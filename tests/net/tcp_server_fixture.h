// Shared by the TCP server, listener and reader tests: the TCP fixture with
// the server, the channel stream and the worker pool's class registered,
// plain client sockets, and a reader work item that records its run.
#ifndef KIV_TEST_NET_TCP_SERVER_FIXTURE_H
#define KIV_TEST_NET_TCP_SERVER_FIXTURE_H

#include <KivTCPServer.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "collections/_KivVoidPtrVector.h"
#include "io/KivRIPC.h"
#include "net/KivRTCPServer.h"
#include "net/KivRTCPStream.h"
#include "net/TcpTest.h"
#include "threads/KivRWorkerThread.h"

namespace tcptest {

// A client socket connected to 127.0.0.1:port, or -1.
inline int connectTo(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  noDelay(s);
  return s;
}

// Waits up to ms for the condition.
template <class F>
bool waitFor(F condition, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// What the recording items saw: the ids that ran and those deleted.
struct ItemLog {
  std::mutex mutex;
  std::vector<int> ran;
  std::atomic<int> deleted{0};
  bool hasRun(int id) {
    std::lock_guard<std::mutex> g(mutex);
    return std::find(ran.begin(), ran.end(), id) != ran.end();
  }
  size_t runs() {
    std::lock_guard<std::mutex> g(mutex);
    return ran.size();
  }
};

class RecordingItem : public _KivTCPStreamWork {
 public:
  RecordingItem(KivTCPStream const &s, ItemLog *log, int id)
      : _KivTCPStreamWork(s), log_(log), id_(id) {}
  ~RecordingItem() override { ++log_->deleted; }
  void execute() override {
    {
      std::lock_guard<std::mutex> g(log_->mutex);
      log_->ran.push_back(id_);
    }
    delete this;
  }

 private:
  ItemLog *log_;
  int id_;
};

}  // namespace tcptest

class TcpServerTest : public TcpTest {
 protected:
  void SetUp() override {
    TcpTest::SetUp();
    kivTcpServerClassRegister();
    kivIpcClassRegister();
    kivWorkerClassRegister();
  }
  void TearDown() override {
    for (int fd : clients_)
      if (fd >= 0) close(fd);
    KivProcess::notifyKivDestroy();
    for (long id : {kivClassTCPServer, kivClassIPC, kivClassWorkerThread})
      KivFactory::unregisterClass(id);
    TcpTest::TearDown();
  }
  static KivTCPServer newServer(long port = 0) {
    KivTCPServer server(KivFactory::getObjectStatic(kivClassTCPServer, 0L));
    server.setPort(port);
    return server;
  }
  // Binds the server (a peek with nothing to watch) and answers its port.
  static int bind(KivTCPServer &server) {
    _KivVoidPtrVector none{nullptr, nullptr, nullptr};
    server.peek(&none);
    return static_cast<int>(KivRTCPServer::of(server)->boundPort());
  }
  int client(int port) {
    int fd = tcptest::connectTo(port);
    clients_.push_back(fd);
    return fd;
  }
  // A connection to the server: the client's socket and the accepted stream.
  KivTCPStream accepted(KivTCPServer &server, int port, int *fd) {
    *fd = client(port);
    return server.openStream(5, 20);
  }

 private:
  std::vector<int> clients_;
};

#endif
