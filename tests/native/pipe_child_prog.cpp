// A child process for the pipe-channel tests. Its arguments, joined with
// spaces, form the command line given to _KivIPCAttachChild.
//
//   pipe_child_prog echo ...           attaches, writes its command line and
//                                      a newline, then echoes standard input
//                                      up to and including a '.'
//   pipe_child_prog check CODE ...     exits 0 when the attach answers CODE
//                                      (decimal) and standard input and
//                                      output are the ones it started with
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native/_KivIPCPipes.h"

namespace {

bool sameFile(struct stat const &a, struct stat const &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 10;
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    line += argv[i];
  }
  std::string mode = argv[1];
  if (mode == "check") {
    if (argc < 3) return 10;
    long expected = std::strtol(argv[2], nullptr, 10);
    struct stat in0, out0, in1, out1;
    if (fstat(0, &in0) != 0 || fstat(1, &out0) != 0) return 11;
    long code = _KivIPCAttachChild(&line[0]);
    if (fstat(0, &in1) != 0 || fstat(1, &out1) != 0) return 12;
    if (code != expected) return 13;
    return sameFile(in0, in1) && sameFile(out0, out1) ? 0 : 14;
  }
  if (mode != "echo") return 10;
  long code = _KivIPCAttachChild(&line[0]);
  if (code != 0) return 20;
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    std::fputc(c, stdout);
    if (c == '.') break;
    if (c == '\n') std::fflush(stdout);
  }
  std::fflush(stdout);
  return 0;
}
