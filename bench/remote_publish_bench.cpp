// Remote publishing to a second process (remote_peer_prog: the library's
// listener and responder, and a plain blocking packet server answering the
// responder's reply bytes): kiv's publish on its pooled connection beside a
// TCP_NODELAY socket that sends the same request packet in one send and
// reads the reply packet, and (where built with ZeroMQ) a REQ socket to
// the peer's REP socket sending the same payload. Time per round trip.
#include <Kiv.h>
#include <KivBinary.h>
#include <KivDOMElement.h>
#include <KivDOMWriter.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(KIV_WITH_ZMQ)
#include <zmq.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Times round trips over loopback to a forked peer process, in up to three ways. main starts the
// peer, which is given three unused ports and a configuration file, and waits for its ready line
// before it initialises the library and runs the benchmarks. BM_KivRemotePublish has to run first:
// it leaves the serialized event in gRequest, the other benchmarks send those bytes, and they skip
// themselves when it is empty. gPeer holds the ports and the child, and its stop ends the child
// and removes the file.
unsigned short freePort() {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

struct PeerProcess {
  pid_t pid = -1;
  int input = -1;
  unsigned short port = 0, rawPort = 0, zmqPort = 0;
  std::string config;

  bool start() {
    config = "/tmp/kiv-remote-bench-" + std::to_string(::getpid()) + ".xml";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the fork.
    std::ofstream(config) << "<?xml version=\"1.0\"?><Configuration><Services dt=\"Services\">"
                             "<Echo dt=\"Service\"><Library>" KIV_ECHO_LIBRARY
                             "</Library><Fname version=\"1\">EchoInit</Fname>"
                             "<DestroyFunctionName version=\"1\">EchoDestroy"
                             "</DestroyFunctionName><Subscribe><Action><Echo/></Action>"
                             "</Subscribe></Echo></Services></Configuration>";
    port = freePort();
    rawPort = freePort();
    zmqPort = freePort();
    int in[2], out[2];
    // Close-on-exec drops these pipe ends at execl, while the dup2 copies on descriptors 0 and 1
    // survive. Without it the peer would inherit a write end of its own input and never see end of
    // file there.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      std::string const p = std::to_string(port), r = std::to_string(rawPort),
                        z = std::to_string(zmqPort);
      ::execl(KIV_REMOTE_PEER, KIV_REMOTE_PEER, config.c_str(), p.c_str(), r.c_str(), z.c_str(),
              static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input = in[1];
    std::string line;
    char c;
    pollfd pfd{out[0], POLLIN, 0};
    // Reads byte by byte so that the match is seen at once. The 30 second limit applies to each
    // wait, not to the whole start. If the peer exits early, its end of the pipe closes, read
    // returns 0 and start answers false.
    while (line.find("ready") == std::string::npos && ::poll(&pfd, 1, 30000) > 0 &&
           ::read(out[0], &c, 1) == 1)
      line += c;
    ::close(out[0]);
    return line.find("ready") != std::string::npos;
  }
  // The input is closed before waitpid because end of file there is the only sign to quit that
  // this code gives the peer; the other way round, the wait might never end. Resetting pid makes a
  // second call do nothing.
  void stop() {
    if (pid <= 0) return;
    ::close(input);
    ::waitpid(pid, nullptr, 0);
    std::remove(config.c_str());
    pid = -1;
  }
};

PeerProcess gPeer;
std::string gRequest;  // the request's payload once it stopped changing

KivEvent echoEvent() {
  KivDOMElement object(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  object.setNodeName(KivString("Item"));
  // The opening and closing tags take 6 + 7 = 13 bytes, which leaves 87 for the text.
  object.setString(KivString(std::string(100 - 13, 'x').c_str()));  // <Item>...</Item>: 100 bytes
  return KivEvent(KivString("Echo"), object);
}

std::string written(KivDOMNode node) {
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
  writer.serializeAsXML(node, out);
  out.close();
  std::string bytes;
  signed char chunk[4096];
  for (long n; (n = out.read(chunk, 0, sizeof chunk)) > 0;)
    bytes.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
  return bytes;
}

void BM_KivRemotePublish(benchmark::State &state) {
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  KivString host("127.0.0.1");
  KivEvent ev = echoEvent();
  dispatcher.publish(host, gPeer.port, ev);  // the first reply fills the event
  dispatcher.publish(host, gPeer.port, ev);
  // Captured only after two publishes, since the reply that the first one stores in the event
  // changes what the next one sends.
  gRequest = written(ev);
  for (auto _ : state) {
    dispatcher.publish(host, gPeer.port, ev);
    if (KivProcess::getCurrThread().errorOK() == 0) {
      state.SkipWithError("remote publish failed");
      break;
    }
  }
}
BENCHMARK(BM_KivRemotePublish)->UseRealTime();

// Byte 0 is 1, bytes 1 to 3 stay 0 and bytes 4 to 7 hold the length, lowest byte first: 300
// becomes 44, 1, 0, 0.
std::string header(uint32_t length) {
  std::string h(8, '\0');
  h[0] = 1;
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return h;
}

// TCP may deliver a packet in pieces, so this loops until n bytes have arrived; a close or an
// error part way gives false.
bool recvAll(int fd, char *p, size_t n) {
  while (n > 0) {
    ssize_t const k = ::recv(fd, p, n, 0);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

void BM_PlainPacketSocket(benchmark::State &state) {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(gPeer.rawPort);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || gRequest.empty() ||
      gRequest.size() >= 32767) {
    state.SkipWithError("no raw server, or no request yet");
    ::close(fd);
    return;
  }
  std::string const packet = header(static_cast<uint32_t>(gRequest.size())) + gRequest;
  std::string reply(65536, '\0');
  for (auto _ : state) {
    ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    for (;;) {
      char h[8];
      if (!recvAll(fd, h, 8)) {
        state.SkipWithError("raw server closed");
        break;
      }
      uint32_t const n = static_cast<uint8_t>(h[4]) | (static_cast<uint8_t>(h[5]) << 8) |
                         (static_cast<uint8_t>(h[6]) << 16);
      if (n > 0) recvAll(fd, &reply[0], n);
      // A length of 32767 means that another packet follows, and a shorter one ends the reply. The
      // request is held under the same limit, so it goes out as a single packet.
      if (n < 32767) break;
    }
  }
  ::close(fd);
}
BENCHMARK(BM_PlainPacketSocket)->UseRealTime();

#if defined(KIV_WITH_ZMQ)
void BM_ZeroMQReqRep(benchmark::State &state) {
  void *context = zmq_ctx_new();
  void *socket = zmq_socket(context, ZMQ_REQ);
  std::string const endpoint = "tcp://127.0.0.1:" + std::to_string(gPeer.zmqPort);
  if (zmq_connect(socket, endpoint.c_str()) != 0 || gRequest.empty()) {
    state.SkipWithError("no ZeroMQ server, or no request yet");
  } else {
    std::string reply(1 << 20, '\0');
    for (auto _ : state) {
      zmq_send(socket, gRequest.data(), gRequest.size(), 0);
      if (zmq_recv(socket, &reply[0], reply.size(), 0) < 0) {
        state.SkipWithError("ZeroMQ receive failed");
        break;
      }
    }
  }
  int zero = 0;
  // With no linger, zmq_ctx_term does not wait for a request that could not be delivered. The
  // socket is closed first because the term call blocks while one is open.
  zmq_setsockopt(socket, ZMQ_LINGER, &zero, sizeof zero);
  zmq_close(socket);
  zmq_ctx_term(context);
}
BENCHMARK(BM_ZeroMQReqRep)->UseRealTime();
#endif

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // The fork comes before Kiv::init, so the child is not a copy of a process with the library
  // already running.
  if (!gPeer.start()) {
    std::fprintf(stderr, "remote_publish_bench: the peer did not start\n");
    gPeer.stop();
    return 1;
  }
  Kiv::init(0, 0);
  benchmark::RunSpecifiedBenchmarks();
  Kiv::destroy();
  gPeer.stop();
  benchmark::Shutdown();
  return 0;
}
