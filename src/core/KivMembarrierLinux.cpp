/*
 * Wraps the kernel's membarrier call: registering first asks which commands the kernel has and
 * answers ENOSYS without the private expedited pair, and issuing the barrier in an unregistered
 * process fails with EPERM.
 */
#include "core/KivMembarrierLinux.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {
int membarrier(int cmd) {
  long r = syscall(__NR_membarrier, cmd, 0, 0);
  return r < 0 ? errno : 0;
}
}  // namespace

int kivMembarrierRegister() {
  long cmds = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (cmds < 0) return errno;
  if (!(cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED) ||
      !(cmds & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED))
    return ENOSYS;
  return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED);
}

int kivMembarrierIssue() { return membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED); }
