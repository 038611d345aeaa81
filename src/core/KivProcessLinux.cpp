// Linux side of the process context: process and thread IDs, the tracer
// test (TracerPid in /proc/self/status) and the trap.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/KivProcessPlatform.h"

long kivSystemProcessId() { return static_cast<long>(getpid()); }

long kivSystemThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

int kivSystemTracerAttached() {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[4096];
  size_t used = 0;
  for (;;) {
    ssize_t n = read(fd, buffer + used, sizeof buffer - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
    if (used == sizeof buffer - 1) break;
  }
  close(fd);
  buffer[used] = '\0';
  char const *line = std::strstr(buffer, "\nTracerPid:");
  if (line == nullptr) return 0;
  line += std::strlen("\nTracerPid:");
  while (*line == ' ' || *line == '\t') ++line;
  return *line >= '1' && *line <= '9' ? 1 : 0;
}

void kivSystemTrap() { raise(SIGTRAP); }
