// The second process of the remote-publishing tests and benchmark: a
// dispatcher that other processes publish to.
//
//   remote_peer_prog <configuration> <port> [<raw port> [<ZeroMQ port>]]
//
// Starts the library with the configuration, a packet-stream listener on
// port and a "TcpAccept" responder, prints "ready" and runs until its
// standard input closes. The responder keeps each connection: every message
// is read whole (64 MiB at most), parsed untrusted, made an event by the
// read-back rules, published, and the event's form written back; an empty
// read or a request that does not parse closes the connection. With a raw
// port, a plain blocking packet server there answers every message with
// the bytes of the first reply the responder wrote (the benchmark's
// baseline); with a ZeroMQ port (where built with ZeroMQ), a REP socket
// there answers likewise.
#include <Kiv.h>
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTCPStream.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#if defined(KIV_WITH_ZMQ)
#include <zmq.h>
#endif

#include "core/KivProcessUpper.h"
#include "events/KivREvent.h"
#include "events/RemotePeer.h"
#include "net/KivRTCPServer.h"
#include "net/KivTCPStreamInternals.h"
#include "threads/KivRTCPListenerThread.h"

namespace {

constexpr long kReplyLimit = 67108864;
constexpr long kTcpAccept = 0x4007C;

std::mutex gFirstReplyLock;
std::string gFirstReply;  // the payload of the first reply written

// Reads one message whole into blob; false on an empty read, a close or a
// message over the limit.
bool readMessage(KivTCPStream &stream, KivBinary &blob) {
  long total = 0;
  signed char buffer[16384];
  for (;;) {
    long const n = stream.read(buffer, 0, static_cast<long>(sizeof buffer));
    long const state = kivTcpPacketStreamState(stream);
    if (n > 0) {
      total += n;
      if (total > kReplyLimit) return false;
      blob.write(buffer, 0, n);
    }
    if ((state & kivTcpPacketEnded) != 0) return true;
    if ((state & kivTcpPacketOpen) == 0) return false;
    if (n < 0 && total > 0) return true;  // whole packets, then an empty one
    if (n < 0 && kivProcessShuttingDown()) return false;
  }
}

class Responder : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new Responder()); }
  void eventHandler(KivEvent &accept) override {
    KivTCPStream stream(accept.getEventObject());
    if (stream.getRealObj() == nullptr) return;
    KivDispatcher dispatcher = KivProcess::getDispatcher();
    for (;;) {
      KivBinary request(KivFactory::getObjectStatic(kivClassBinary, 0L));
      if (!readMessage(stream, request)) break;
      request.close();
      KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
      KivDOMDocument document = parser.buildObjects(request);
      KivDOMElement root =
          document.getRealObj() != nullptr ? document.getDocumentElement() : KivDOMElement();
      if (root.getRealObj() == nullptr) break;
      KivEvent event(KivFactory::getObjectStatic(kivClassEvent, 0L));
      kivEventReadBack(event, root);
      dispatcher.publish(event);
      KivProcess::getCurrThread().clearErrors();
      KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
      KivBinary reply(KivFactory::getObjectStatic(kivClassBinary, 0L));
      writer.serializeAsXML(event, reply);
      reply.close();
      std::string bytes;
      signed char chunk[4096];
      for (long n; (n = reply.read(chunk, 0, sizeof chunk)) > 0;)
        bytes.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
      {
        std::lock_guard<std::mutex> g(gFirstReplyLock);
        if (gFirstReply.empty()) gFirstReply = bytes;
      }
      stream.write(reinterpret_cast<signed char *>(&bytes[0]), 0, static_cast<long>(bytes.size()));
      stream.flush();
      if ((kivTcpPacketStreamState(stream) & kivTcpPacketOpen) == 0) break;
    }
    stream.close();
  }
};

// The baseline: answers each message with the first reply's bytes.
remote_peer::FakePeer::Script rawScript() {
  return [](int fd, int) {
    std::string request;
    while (remote_peer::readMessage(fd, request, nullptr, 3600 * 1000)) {
      std::string reply;
      {
        std::lock_guard<std::mutex> g(gFirstReplyLock);
        reply = gFirstReply;
      }
      if (!remote_peer::writeMessage(fd, reply)) return;
    }
  };
}

// Waits until the listener accepts (it binds on its own thread).
bool waitForListener(unsigned short port) {
  for (int i = 0; i < 500; ++i) {
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool const ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

#if defined(KIV_WITH_ZMQ)
// The ZeroMQ baseline: a REP socket answering each request with the first
// reply's bytes, until its context is ended.
class ZmqServer {
 public:
  explicit ZmqServer(long port) : context_(zmq_ctx_new()) {
    socket_ = zmq_socket(context_, ZMQ_REP);
    std::string const endpoint = "tcp://127.0.0.1:" + std::to_string(port);
    zmq_bind(socket_, endpoint.c_str());
    thread_ = std::thread([this] {
      std::string buffer(1 << 20, '\0');
      for (;;) {
        if (zmq_recv(socket_, &buffer[0], buffer.size(), 0) < 0) break;
        std::string reply;
        {
          std::lock_guard<std::mutex> g(gFirstReplyLock);
          reply = gFirstReply;
        }
        if (zmq_send(socket_, reply.data(), reply.size(), 0) < 0) break;
      }
      int zero = 0;
      zmq_setsockopt(socket_, ZMQ_LINGER, &zero, sizeof zero);
      zmq_close(socket_);
    });
  }
  ~ZmqServer() {
    zmq_ctx_shutdown(context_);
    thread_.join();
    zmq_ctx_term(context_);
  }

 private:
  void *context_;
  void *socket_;
  std::thread thread_;
};
#endif

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s configuration port [raw port]\n", argv[0]);
    return 2;
  }
  long const port = std::strtol(argv[2], nullptr, 10);
  Kiv::init(0, 0, argv[1]);
  // Start-up may not make the server and listener classes yet.
  if (KivFactory::getObjectStatic(kivClassTCPServer, 0L).getRealObj() == nullptr)
    kivTcpServerClassRegister();
  if (KivFactory::getObjectStatic(kivClassTCPListenerThread, 0L).getRealObj() == nullptr)
    kivListenerClassRegister();
  KivObject responder(static_cast<KivBridgeToObject *>(new Responder()));
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  dispatcher.subscribe(responder, kTcpAccept);
  KivThread listener = KivProcess::startListenerThread(port, kivClassTCPPacketStream, 0);
  std::unique_ptr<remote_peer::FakePeer> raw;
  if (argc > 3)
    raw = std::make_unique<remote_peer::FakePeer>(
        rawScript(), static_cast<unsigned short>(std::strtol(argv[3], nullptr, 10)));
#if defined(KIV_WITH_ZMQ)
  std::unique_ptr<ZmqServer> zmq;
  if (argc > 4) zmq = std::make_unique<ZmqServer>(std::strtol(argv[4], nullptr, 10));
#endif
  if (!waitForListener(static_cast<unsigned short>(port))) {
    std::fprintf(stderr, "remote_peer_prog: nobody listens on %ld\n", port);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  raw.reset();
#if defined(KIV_WITH_ZMQ)
  zmq.reset();
#endif
  dispatcher.unsubscribe(responder);
  dispatcher = KivDispatcher();
  listener = KivThread();
  Kiv::destroy();
  return 0;
}
