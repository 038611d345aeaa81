// The system calls of start-up: the executable's own file name and the
// processor affinity of the process's threads.
#include "services/KivStartupLinux.h"

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

long kivExecutableName(char *out, size_t size) {
  if (out == nullptr || size == 0) return EINVAL;
  out[0] = '\0';
  ssize_t n = readlink("/proc/self/exe", out, size);
  if (n < 0) return errno;
  // A name that fills the buffer may have been cut: refuse it.
  if (static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    return ENAMETOOLONG;
  }
  out[n] = '\0';
  return 0;
}

int kivAffinitySet(uint64_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int bit = 0; bit < 64 && bit < CPU_SETSIZE; ++bit)
    if ((mask >> bit) & 1u) CPU_SET(bit, &set);
  if (CPU_COUNT(&set) == 0) return EINVAL;
  // Each thread of the process (threads started later inherit the mask of
  // the thread that starts them).
  int failure = 0;
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr) {
    if (sched_setaffinity(0, sizeof set, &set) != 0) return errno;
    return 0;
  }
  while (dirent *entry = readdir(tasks)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    pid_t tid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
    if (sched_setaffinity(tid, sizeof set, &set) != 0 && errno != ESRCH && failure == 0)
      failure = errno;
  }
  closedir(tasks);
  return failure;
}

int kivAffinityGet(uint64_t *mask) {
  if (mask == nullptr) return EINVAL;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return errno;
  uint64_t bits = 0;
  for (int bit = 0; bit < 64 && bit < CPU_SETSIZE; ++bit)
    if (CPU_ISSET(bit, &set)) bits |= uint64_t{1} << bit;
  *mask = bits;
  return 0;
}
