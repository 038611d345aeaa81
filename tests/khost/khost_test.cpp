// khost as a user runs it: the samples of examples/requests give their
// expected output and status, and bad input of every kind gives one clear
// line on standard error and a non-zero status, never a signal.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFiles.h"

extern char **environ;

namespace {

std::string const kSource = KIV_SOURCE_DIR;
std::string const kKhost = KIV_KHOST;
std::string const kConfig = kSource + "/examples/khost.xml";

struct KhostRun {
  int status = -1;  // the exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  std::string out, err;
};

// Runs khost with args, feeding input to its standard input.
KhostRun khost(std::vector<std::string> const &args, std::string const &input = "") {
  int in[2], out[2], err[2];
  KhostRun r;
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<char *> argv{const_cast<char *>(kKhost.c_str())};
  for (std::string const &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int const spawned = posix_spawn(&pid, kKhost.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) return r;
  // Feed and drain together so that neither side blocks the other.
  size_t fed = 0;
  int inFd = in[1];
  if (input.empty()) close(inFd), inFd = -1;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (poll(p, inFd >= 0 ? 3 : 2, 60000) <= 0) break;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      if ((p[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
        p[i].fd = -1;
      }
    }
    if (inFd >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t n = write(inFd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if (n <= 0 || fed == input.size()) close(inFd), inFd = -1;
    }
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  return r;
}

int lines(std::string const &s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Error records of the library's log ("... kiv[pid:tid] error: ...").
int libraryErrorLines(std::string const &s) {
  static std::regex const record(R"(^\d{4}-\d\d-\d\d [0-9:.]+ kiv\[\d+:\d+\] error: )");
  int n = 0;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, record)) ++n;
  return n;
}

// Lines of khost's own ("khost: ...").
int khostLines(std::string const &s) {
  int n = 0;
  for (size_t at = 0; at < s.size(); at = s.find('\n', at) + 1) {
    if (s.compare(at, 7, "khost: ") == 0) ++n;
    if (s.find('\n', at) == std::string::npos) break;
  }
  return n;
}

class Khost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("/tmp", "khost");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string file(char const *name, std::string const &content) {
    std::string path = dir + "/" + name;
    writeWholeFile(path, content);
    return path;
  }
  std::string dir;
};

TEST_F(Khost, SamplesGiveTheirOutputAndStatus) {
  std::string const requests = kSource + "/examples/requests";
  std::vector<std::string> samples;
  DIR *d = opendir(requests.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0)
      samples.push_back(n.substr(0, n.size() - 4));
  }
  closedir(d);
  ASSERT_GE(samples.size(), 4u);
  for (std::string const &s : samples) {
    SCOPED_TRACE(s);
    std::string const path = requests + "/" + s + ".xml";
    KhostRun r = khost({"-c", kConfig, path});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, readWholeFile(requests + "/" + s + ".expected"));
    EXPECT_EQ(r.status, std::atoi(readWholeFile(requests + "/" + s + ".status").c_str()));
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(lines(r.err), 1) << r.err;
      EXPECT_EQ(r.err.rfind("khost: " + path + ": error ", 0), 0u) << r.err;
    }
  }
}

TEST_F(Khost, TheReadmeShowsWhatItsFirstCommandPrints) {
  std::string const readme = readWholeFile(kSource + "/README.md");
  std::string const command = "scripts/khost -c examples/khost.xml examples/requests/echo.xml";
  std::string expected = readWholeFile(kSource + "/examples/requests/echo.expected");
  ASSERT_FALSE(expected.empty());
  expected.pop_back();
  size_t const at = readme.find("    " + command + "\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(at, readme.find("    scripts/check\n")) << "the README's first command";
  EXPECT_NE(readme.find("    " + expected + "\n", at), std::string::npos);
  // scripts/khost runs this khost with the same arguments (from the source folder).
  KhostRun r = khost({"-c", kConfig, kSource + "/examples/requests/echo.xml"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected + "\n");
}

TEST_F(Khost, StandardInputSeveralRequestsAndTheDefaultConfiguration) {
  std::string const echo = readWholeFile(kSource + "/examples/requests/echo.xml");
  std::string const expected = readWholeFile(kSource + "/examples/requests/echo.expected");
  KhostRun r = khost({"-c", kConfig}, echo);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  r = khost({"-c", kConfig, "-"}, echo);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // Without -c khost finds khost.xml beside itself.
  r = khost({kSource + "/examples/requests/echo.xml"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // One request failing fails the run; the others still answer.
  r = khost({"-c", kConfig, kSource + "/examples/requests/echo.xml",
             kSource + "/examples/requests/bad-body.xml", "-"},
            echo);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected + expected);
  EXPECT_EQ(lines(r.err), 1) << r.err;
}

TEST_F(Khost, BadInputGivesOneClearLine) {
  std::mt19937 random(2026);
  std::string noise(1 << 20, '\0');
  for (char &c : noise) c = static_cast<char>(random());
  std::string deep = "<R><B><Action><Ping/></Action>";
  for (int i = 0; i < 300; ++i) deep += "<N>";
  for (int i = 0; i < 300; ++i) deep += "</N>";
  deep += "</B></R>";
  std::string const cut =
      file("cut.xml", readWholeFile(kConfig).substr(0, readWholeFile(kConfig).find("<Fname")));
  std::string const echo = kSource + "/examples/requests/echo.xml";
  std::string const folder = dir + "/folder.xml";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    char const *what;
    std::vector<std::string> args;
    int status;
    bool libraryLogs = false;
  } const cases[] = {
      {"a missing file", {"-c", kConfig, dir + "/missing.xml"}, 1},
      {"a directory", {"-c", kConfig, dir}, 1},
      {"an empty file", {"-c", kConfig, file("empty.xml", "")}, 1},
      {"random bytes", {"-c", kConfig, file("noise.xml", noise)}, 1},
      {"300-deep nesting", {"-c", kConfig, file("deep.xml", deep)}, 1},
      {"a request over 16 MiB",
       {"-c", kConfig, file("big.xml", std::string((16 << 20) + 1, ' '))},
       1},
      {"a missing configuration", {"-c", dir + "/none.xml", echo}, 2},
      {"a configuration that is no .xml file", {"-c", file("host.cfg", "<C/>"), echo}, 2},
      {"a configuration that is a directory", {"-c", folder, echo}, 2},
      {"-c without a name", {"-c"}, 2},
      {"an unknown option", {"-x", echo}, 2},
      // The library's start-up options pass logs the parse failure itself
      // (an error record) before khost prints the error start-up left.
      {"a configuration cut mid-element", {"-c", cut, echo}, 2, true},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    KhostRun r = khost(c.args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(khostLines(r.err), 1) << r.err;
    EXPECT_EQ(lines(r.err) - khostLines(r.err), libraryErrorLines(r.err)) << r.err;
    if (!c.libraryLogs) {
      EXPECT_EQ(lines(r.err), 1) << r.err;
    }
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
