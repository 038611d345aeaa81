/*
 * Hands both calls straight to the futex system call and drops its result.
 */
#include "core/KivFutexLinux.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace {
inline uint32_t *address(std::atomic<uint32_t> &word) {
  return reinterpret_cast<uint32_t *>(&word);
}
}  // namespace

// The kernel compares word with expected first, so a changed word means no sleep.
void kivFutexWait(std::atomic<uint32_t> &word, uint32_t expected) {
  syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void kivFutexWake(std::atomic<uint32_t> &word, int count) {
  syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, count < 0 ? INT_MAX : count, nullptr,
          nullptr, 0);
}
