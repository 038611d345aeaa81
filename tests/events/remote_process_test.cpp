// Remote publishing between two processes: remote_peer_prog serves "Echo"
// (the service tests' echo library) behind a listener and a "TcpAccept"
// responder; this process publishes to it, from one thread and from many,
// and outlives its kill, its restart and its stop.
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
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "events/KivDispatcherRemote.h"
#include "events/RemotePeer.h"
#include "support/TempFiles.h"

namespace {

std::string const kProg = std::string(KIV_TEST_PROGS_DIR) + "/remote_peer_prog";
std::string const kEcho = std::string(KIV_TEST_PROGS_DIR) + "/../libkivecho.so";

std::string str(KivString const &s) {
  std::string out;
  for (long i = 0; i < s.length(); ++i) out += static_cast<char>(s.charAt(i));
  return out;
}

int openDescriptors() {
  int n = 0;
  DIR *d = ::opendir("/proc/self/fd");
  while (dirent *e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n - 1;  // the directory's own
}

unsigned short freePort() {
  remote_peer::FakePeer probe([](int, int) {});
  return probe.port();
}

// The second process: started with a configuration and a port, "ready"
// awaited; closing its standard input ends it.
class Peer {
 public:
  Peer(std::string const &configuration, unsigned short port) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      std::string const p = std::to_string(port);
      ::execl(kProg.c_str(), kProg.c_str(), configuration.c_str(), p.c_str(),
              static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    std::string line;
    char c;
    pollfd pfd{stdout_, POLLIN, 0};
    while (line.find("ready") == std::string::npos && ::poll(&pfd, 1, 30000) > 0 &&
           ::read(stdout_, &c, 1) == 1)
      line += c;
    ready_ = line.find("ready") != std::string::npos;
  }
  ~Peer() { end(); }
  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  void signal(int s) { ::kill(pid_, s); }
  // Stops the process and returns once it has stopped (kill only sends the
  // signal: its threads may still run for a moment).
  void stop() {
    ::kill(pid_, SIGSTOP);
    int status = 0;
    while (::waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status)) {
    }
  }
  // Ends the process (its input closed; a stopped one is killed) and
  // answers its exit status.
  int end() {
    if (pid_ <= 0) return status_;
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
    int status = 0;
    for (int i = 0; i < 600; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
      if (i == 599) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(stdout_);
    pid_ = -1;
    status_ = status;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  bool ready_ = false;
  int status_ = 0;
};

class RemoteProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir(::testing::TempDir().c_str(), "remote");
    config_ = dir_ + "/peer.xml";
    std::ofstream(config_) << "<?xml version=\"1.0\"?><Configuration><WorkerCount>40</WorkerCount>"
                              "<Services dt=\"Services\"><Echo dt=\"Service\"><Library>"
                           << kEcho
                           << "</Library><Fname version=\"1\">EchoInit</Fname>"
                              "<DestroyFunctionName version=\"1\">EchoDestroy</"
                              "DestroyFunctionName><Subscribe><Action><Echo/></Action></"
                              "Subscribe></Echo></Services></Configuration>";
    port_ = freePort();
  }
  void TearDown() override {
    kivRemoteSetLimits(0, 0, 0);
    std::remove(config_.c_str());
    ::rmdir(dir_.c_str());
  }

  // An "Echo" event whose object is <Item>text</Item>.
  static KivEvent echo(std::string const &text) {
    KivDOMElement item(KivFactory::getObjectStatic(kivClassDomElement, 0L));
    item.setNodeName(KivString("Item"));
    item.setString(KivString(text.c_str()));
    return KivEvent(KivString("Echo"), item);
  }
  static std::string write(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out(KivFactory::getObjectStatic(kivClassBinary, 0L));
    writer.serializeAsXML(node, out);
    out.close();
    std::string bytes;
    signed char chunk[256];
    for (long n; (n = out.read(chunk, 0, sizeof chunk)) > 0;)
      bytes.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
    return bytes;
  }
  // The failure's reason, "" for none; clears the stack.
  static std::string reason() {
    KivThread &t = KivProcess::getCurrThread();
    std::string r =
        t.errorOK() != 0 ? "" : str(t.getErrorObject().get(KivString("String")).getString());
    t.clearErrors();
    return r;
  }
  void publish(KivEvent &ev, unsigned short port = 0) {
    KivProcess::getDispatcher().publish(KivString("127.0.0.1"), port ? port : port_, ev);
  }

  std::string dir_;
  std::string config_;
  unsigned short port_ = 0;
};

TEST_F(RemoteProcess, EchoFromOneThreadAndFromEight) {
  Peer peer(config_, port_);
  ASSERT_TRUE(peer.ready());
  Kiv::init(0, 0);
  KivEvent ev = echo("hi");
  publish(ev);
  EXPECT_EQ(reason(), "");
  KivDOMElement response = ev.getResponse();
  ASSERT_NE(response.getRealObj(), nullptr);
  EXPECT_NE(write(response).find("<Item>hi</Item>"), std::string::npos) << write(response);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string const text = "t" + std::to_string(t) + "-" + std::to_string(i);
        KivEvent e = echo(text);
        publish(e);
        if (!reason().empty() ||
            write(e.getResponse()).find("<Item>" + text + "</Item>") == std::string::npos)
          ++wrong;
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  Kiv::destroy();
  EXPECT_EQ(peer.end(), 0);
}

TEST_F(RemoteProcess, NoDescriptorLeaksAcrossPublishesAndShutDown) {
  Peer peer(config_, port_);
  ASSERT_TRUE(peer.ready());
  unsigned short const dead = freePort();
  int const beforeInit = openDescriptors();
  Kiv::init(0, 0);
  KivEvent first = echo("x");
  publish(first);
  int const before = openDescriptors();
  int failures = 0;
  for (int i = 0; i < 1000; ++i) {
    KivEvent e = echo("x");
    publish(e, i % 10 == 0 ? dead : port_);
    if (!reason().empty()) ++failures;
  }
  EXPECT_EQ(failures, 100);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(kivRemotePoolSize(), 1);
  Kiv::destroy();
  EXPECT_EQ(openDescriptors(), beforeInit);
  EXPECT_EQ(peer.end(), 0);
}

TEST_F(RemoteProcess, KilledRestartedStoppedAndContinuedPeer) {
  Kiv::init(0, 0);
  {
    Peer peer(config_, port_);
    ASSERT_TRUE(peer.ready());
    KivEvent e = echo("a");
    publish(e);
    EXPECT_EQ(reason(), "");
    peer.signal(SIGKILL);
    peer.end();
  }
  KivEvent lost = echo("b");
  publish(lost);
  EXPECT_EQ(reason(), "no connection");
  {
    Peer again(config_, port_);
    ASSERT_TRUE(again.ready());
    KivEvent e = echo("c");
    publish(e);
    EXPECT_EQ(reason(), "");
    EXPECT_NE(write(e.getResponse()).find("<Item>c</Item>"), std::string::npos);

    kivRemoteSetLimits(0, 1, 0);
    again.stop();
    KivEvent stalled = echo("d");
    auto const start = std::chrono::steady_clock::now();
    publish(stalled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(reason(), "no reply within 1 s");
    again.signal(SIGCONT);
    kivRemoteSetLimits(0, 0, 0);
    KivEvent resumed = echo("e");
    publish(resumed);
    EXPECT_EQ(reason(), "");
    EXPECT_NE(write(resumed.getResponse()).find("<Item>e</Item>"), std::string::npos);
    Kiv::destroy();
    EXPECT_EQ(again.end(), 0);
  }
}

}  // namespace
