// Pipe channels to a real child process (fork and exec of pipe_child_prog).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "native/PipeTestSupport.h"

namespace {

std::string const kProg = std::string(KIV_TEST_PROGS_DIR) + "/pipe_child_prog";

pid_t start(std::vector<std::string> const &args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(kProg.c_str()));
  for (std::string const &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execv(kProg.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

std::string joined(std::vector<std::string> const &args) {
  std::string line = kProg;
  for (std::string const &a : args) line += " " + a;
  return line;
}

// Reads from channel 0 until the text ends with `end` (or the channel does).
std::string readUntil(KivPipeHandle h, char end) {
  std::string got;
  char buffer[256];
  while (got.empty() || got.back() != end) {
    uint32_t count = 0;
    if (_KivPipeReceive(h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1) != 0) break;
    got.append(buffer, count);
  }
  return got;
}

// A child that never answers would leave a read waiting: end the test then.
struct HangGuard {
  HangGuard() { alarm(60); }
  ~HangGuard() { alarm(0); }
};

TEST(PipeChildFork, ChildRedirectsAndEchoes) {
  ASSERT_EQ(access(kProg.c_str(), X_OK), 0) << kProg;
  HangGuard guard;
  KivPipeHandle h = 0;
  uint32_t size = 1024;
  ASSERT_EQ(_KivPipeCreate(KIV_PIPE_TWO_WAY | KIV_PIPE_REDIRECT, 2, &size, -1, nullptr, 0, &h), 0);
  std::string desc = describe(h);
  ASSERT_EQ(desc.substr(0, 24), "{00000024,00000400,0002,");
  std::vector<std::string> args = {"echo", "IPCTYPE=0003", "/IPCDESC=" + desc};
  pid_t pid = start(args);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(_KivPipeCloseChildEnds(h), 0);

  // The child writes channel 0 (its standard output) and reads channel 1.
  std::string expected = joined(args);
  size_t at = expected.size() - desc.size();
  expected.replace(at + 33, 8, "00000001");  // channel 0's write end
  expected.replace(at + 42, 8, "00000000");  // channel 1's read end
  EXPECT_EQ(readUntil(h, '\n'), expected + "\n");

  std::string message = "round trip over the child\n";
  ASSERT_EQ(_KivPipeSend(h, 1, 0, message.data(), static_cast<uint32_t>(message.size()), nullptr,
                         nullptr, -1),
            0);
  EXPECT_EQ(readUntil(h, '\n'), message);
  ASSERT_EQ(_KivPipeSend(h, 1, 0, "end.", 4, nullptr, nullptr, -1), 0);
  EXPECT_EQ(readUntil(h, '.'), "end.");
  EXPECT_EQ(exitCode(pid), 0);

  char buffer[16];
  uint32_t count = 0;
  EXPECT_EQ(_KivPipeReceive(h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1),
            KIV_IPC_EMPTY);
  EXPECT_EQ(_KivPipeSend(h, 1, 0, "late", 4, nullptr, nullptr, -1), KIV_IPC_BROKEN_PIPE);
  EXPECT_EQ(_KivPipeClose(&h, -1), 0);
}

TEST(PipeChildFork, ChildLeavesItsStreamsWhenNotAsked) {
  ASSERT_EQ(access(kProg.c_str(), X_OK), 0) << kProg;
  HangGuard guard;
  struct Made {
    KivPipeHandle h = 0;
    std::string desc;
    Made(uint32_t flags, long channels) {
      uint32_t size = 64;
      EXPECT_EQ(_KivPipeCreate(flags, channels, &size, -1, nullptr, 0, &h), 0);
      desc = describe(h);
    }
    ~Made() { _KivPipeClose(&h, -1); }
  };
  Made redirect(KIV_PIPE_TWO_WAY | KIV_PIPE_REDIRECT, 2);
  Made plain(KIV_PIPE_TWO_WAY, 2);
  Made three(KIV_PIPE_TO_OPENER | KIV_PIPE_REDIRECT, 3);
  std::string unclosed = redirect.desc.substr(0, redirect.desc.size() - 1);
  std::string const bad = std::to_string(KIV_IPC_BAD_DESCRIPTOR);
  struct Case {
    char const *name;
    std::vector<std::string> args;
  } cases[] = {
      {"no key", {"check", "0", "/IPCDESC=" + redirect.desc}},
      {"type 1", {"check", "0", "IPCTYPE=0001", "/IPCDESC=" + redirect.desc}},
      {"flag 32 clear", {"check", "0", "IPCTYPE=0003", "/IPCDESC=" + plain.desc}},
      {"three channels", {"check", bad, "IPCTYPE=0003", "/IPCDESC=" + three.desc}},
      {"no closing brace", {"check", bad, "IPCTYPE=0003", "/IPCDESC=" + unclosed}},
      {"text after the descriptor",
       {"check", bad, "IPCTYPE=0003", "/IPCDESC=" + redirect.desc, "x"}},
      {"no descriptor", {"check", bad, "IPCTYPE=0003"}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    pid_t pid = start(c.args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitCode(pid), 0) << "13: another code; 14: a stream was redirected";
  }
}

}  // namespace
