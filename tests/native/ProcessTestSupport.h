// Helpers of the tests that name objects shared between processes or fork:
// numbers no other test process uses, shared-memory paths, child exits.
#ifndef KIV_TESTS_NATIVE_PROCESSTESTSUPPORT_H
#define KIV_TESTS_NATIVE_PROCESSTESTSUPPORT_H

#include <inttypes.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

// A number of this process: family (one per test file) and salt (one per
// test) keep tests that run side by side apart.
inline uint32_t processNumber(uint32_t family, uint32_t salt) {
  return (static_cast<uint32_t>(getpid()) << 8) ^ salt ^ family;
}

// The file of a shared-memory segment: "/dev/shm/" prefix and 8 hex digits.
inline std::string shmPath(char const *prefix, uint32_t n) {
  char text[64];
  std::snprintf(text, sizeof text, "/dev/shm/%s%08" PRIX32, prefix, n);
  return text;
}

inline bool fileExists(std::string const &path) { return access(path.c_str(), F_OK) == 0; }

// The wait status of a child once it has ended.
inline int waitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A child's exit code; 100 when it did not exit (a signal ended it).
inline int exitCodeOf(pid_t pid) {
  int status = waitStatus(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

#endif
