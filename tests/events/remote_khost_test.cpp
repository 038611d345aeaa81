// khost with a service that stands for a remote process (kind 4: "Ipa" and
// "Ipp"): the request goes to remote_peer_prog and its answer comes back;
// with the peer gone, the failure reaches khost's standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "events/RemotePeer.h"
#include "support/TempFiles.h"

extern char **environ;

namespace {

std::string const kSource = KIV_SOURCE_DIR;
std::string const kProg = std::string(KIV_TEST_PROGS_DIR) + "/remote_peer_prog";
std::string const kEcho = std::string(KIV_TEST_PROGS_DIR) + "/../libkivecho.so";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs argv[0] with its input closed; collects its output.
Outcome run(std::vector<std::string> const &args) {
  Outcome r;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<char *> argv;
  for (std::string const &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int const spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned == 0) {
    bool open[2] = {true, true};
    while (open[0] || open[1]) {
      pollfd p[2] = {{open[0] ? out[0] : -1, POLLIN, 0}, {open[1] ? err[0] : -1, POLLIN, 0}};
      if (::poll(p, 2, 60000) <= 0) break;
      char buf[4096];
      for (int i = 0; i < 2; ++i) {
        if ((p[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        ssize_t const n = ::read(p[i].fd, buf, sizeof buf);
        if (n > 0)
          (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        else
          open[i] = false;
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  return r;
}

TEST(RemoteKhost, EchoThroughARemoteServiceAndItsPeerGone) {
  std::string const dir = makeTempDir(::testing::TempDir().c_str(), "remote-khost");
  ASSERT_FALSE(dir.empty());
  unsigned short port;
  {
    remote_peer::FakePeer probe([](int, int) {});
    port = probe.port();
  }
  std::string const peerConfig = dir + "/peer.xml";
  std::ofstream(peerConfig)
      << "<?xml version=\"1.0\"?><Configuration><Services dt=\"Services\"><Echo dt=\"Service\">"
         "<Library>"
      << kEcho
      << "</Library><Fname version=\"1\">EchoInit</Fname><DestroyFunctionName version=\"1\">"
         "EchoDestroy</DestroyFunctionName><Subscribe><Action><Echo/></Action></Subscribe>"
         "</Echo></Services></Configuration>";
  std::string const hostConfig = dir + "/host.xml";
  std::ofstream(hostConfig)
      << "<?xml version=\"1.0\"?><Configuration><Services dt=\"Services\"><Far dt=\"Service\">"
         "<Ipa>127.0.0.1</Ipa><Ipp>"
      << port
      << "</Ipp><Subscribe><Action><Echo/></Action></Subscribe></Far></Services>"
         "</Configuration>";
  std::string const request = kSource + "/examples/requests/echo.xml";

  // The peer: its input is a pipe that this test closes to end it.
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  pid_t const peer = ::fork();
  if (peer == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    std::string const p = std::to_string(port);
    ::execl(kProg.c_str(), kProg.c_str(), peerConfig.c_str(), p.c_str(),
            static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string line;
  char c;
  pollfd pfd{out[0], POLLIN, 0};
  while (line.find("ready") == std::string::npos && ::poll(&pfd, 1, 30000) > 0 &&
         ::read(out[0], &c, 1) == 1)
    line += c;
  ASSERT_NE(line.find("ready"), std::string::npos);

  Outcome answered = run({KIV_KHOST, "-c", hostConfig, request});
  EXPECT_EQ(answered.status, 0) << answered.err;
  EXPECT_NE(answered.out.find("<Echo><Message>Hello from khost</Message></Echo>"),
            std::string::npos)
      << answered.out;

  ::close(in[1]);
  int status = 0;
  ::waitpid(peer, &status, 0);
  ::close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  Outcome gone = run({KIV_KHOST, "-c", hostConfig, request});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("Remote publishing failed"), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find("String=no connection"), std::string::npos) << gone.err;
  std::remove(peerConfig.c_str());
  std::remove(hostConfig.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
