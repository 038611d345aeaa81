// A futex-based recursive lock: the state word is 0 free, 1 held, 2 held with
// (possible) waiters. The owner key and depth are written only by the holder.
// The uncontended paths are inline in the header; here are the waits.
#include "core/KivRecursiveLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "core/KivThreadKey.h"

namespace kiv {

__thread uint64_t tLockKey __attribute__((tls_model("initial-exec"))) = 0;

uint64_t lockKeySlow() {
  uint64_t const k = threadKey();
  tLockKey = k;
  return k;
}

}  // namespace kiv

namespace {

inline uint32_t *word(std::atomic<uint32_t> &a) { return reinterpret_cast<uint32_t *>(&a); }

void futexWait(std::atomic<uint32_t> &a, uint32_t expected) {
  syscall(SYS_futex, word(a), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeOne(std::atomic<uint32_t> &a) {
  syscall(SYS_futex, word(a), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void KivRecursiveLock::acquireContended(uint64_t me) {
  // A short spin catches locks held for a few instructions.
  bool owned = false;
  for (int i = 0; i < 64 && !owned; ++i) {
    cpuRelax();
    uint32_t expected = 0;
    owned = state.load(std::memory_order_relaxed) == 0 &&
            state.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                        std::memory_order_relaxed);
  }
  // Mark the lock contended and sleep until a release hands it over.
  if (!owned)
    while (state.exchange(2, std::memory_order_acquire) != 0) futexWait(state, 2);
  owner.store(me, std::memory_order_relaxed);
  nesting.store(1, std::memory_order_relaxed);
}

void KivRecursiveLock::wakeOne() { futexWakeOne(state); }

bool KivRecursiveLock::heldByCaller() const {
  return owner.load(std::memory_order_relaxed) == kiv::lockKey();
}

uint32_t KivRecursiveLock::depth() const { return nesting.load(std::memory_order_relaxed); }
