// A futex-based recursive lock: the state word is 0 free, 1 held, 2 held with
// (possible) waiters. The owner key and depth are written only by the holder.
// The uncontended paths are inline in the header; here are the waits.
#include "core/KivRecursiveLock.h"

#include "core/KivFutexLinux.h"
#include "core/KivThreadKey.h"

namespace kiv {

__thread uint64_t tLockKey __attribute__((tls_model("initial-exec"))) = 0;

uint64_t lockKeySlow() {
  uint64_t const k = threadKey();
  tLockKey = k;
  return k;
}

}  // namespace kiv

void KivRecursiveLock::acquireContended(uint64_t me) {
  // A short spin catches locks held for a few instructions.
  bool owned = false;
  for (int i = 0; i < 64 && !owned; ++i) {
    kivCpuRelax();
    uint32_t expected = 0;
    owned = state.load(std::memory_order_relaxed) == 0 &&
            state.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                        std::memory_order_relaxed);
  }
  // Mark the lock contended and sleep until a release hands it over.
  if (!owned)
    while (state.exchange(2, std::memory_order_acquire) != 0) kivFutexWait(state, 2);
  owner.store(me, std::memory_order_relaxed);
  nesting.store(1, std::memory_order_relaxed);
}

void KivRecursiveLock::wakeOne() { kivFutexWake(state, 1); }

bool KivRecursiveLock::heldByCaller() const {
  return owner.load(std::memory_order_relaxed) == kiv::lockKey();
}

uint32_t KivRecursiveLock::depth() const { return nesting.load(std::memory_order_relaxed); }
