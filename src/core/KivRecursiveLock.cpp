// A futex-based recursive lock: the state word is 0 free, 1 held, 2 held with
// (possible) waiters. The owner key and depth are written only by the holder.
#include "core/KivRecursiveLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "core/KivThreadKey.h"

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

void KivRecursiveLock::acquire() {
  uint64_t me = kiv::threadKey();
  if (owner.load(std::memory_order_relaxed) == me) {
    nesting.store(nesting.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  uint32_t expected = 0;
  if (!state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
    // A short spin catches locks held for a few instructions.
    for (int i = 0; i < 64; ++i) {
      cpuRelax();
      expected = 0;
      if (state.load(std::memory_order_relaxed) == 0 &&
          state.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                      std::memory_order_relaxed))
        goto owned;
    }
    // Mark the lock contended and sleep until a release hands it over.
    while (state.exchange(2, std::memory_order_acquire) != 0) futexWait(state, 2);
  }
owned:
  owner.store(me, std::memory_order_relaxed);
  nesting.store(1, std::memory_order_relaxed);
}

bool KivRecursiveLock::tryAcquire() {
  uint64_t me = kiv::threadKey();
  if (owner.load(std::memory_order_relaxed) == me) {
    nesting.store(nesting.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
  }
  uint32_t expected = 0;
  if (!state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                     std::memory_order_relaxed))
    return false;
  owner.store(me, std::memory_order_relaxed);
  nesting.store(1, std::memory_order_relaxed);
  return true;
}

void KivRecursiveLock::release() {
  if (owner.load(std::memory_order_relaxed) != kiv::threadKey()) return;
  uint32_t d = nesting.load(std::memory_order_relaxed);
  if (d == 0) return;
  if (d > 1) {
    nesting.store(d - 1, std::memory_order_relaxed);
    return;
  }
  nesting.store(0, std::memory_order_relaxed);
  owner.store(0, std::memory_order_relaxed);
  if (state.exchange(0, std::memory_order_release) == 2) futexWakeOne(state);
}

bool KivRecursiveLock::heldByCaller() const {
  return owner.load(std::memory_order_relaxed) == kiv::threadKey();
}

uint32_t KivRecursiveLock::depth() const { return nesting.load(std::memory_order_relaxed); }
