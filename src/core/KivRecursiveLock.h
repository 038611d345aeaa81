// A recursive lock owned by a thread (named by its thread key). It needs no
// creation step: a zero-initialised record is a free lock, so records can be
// allocated zeroed or live in static storage. Only the owner releases it; a
// release by any other thread releases nothing.
//
// The uncontended paths are inline: a nested acquisition or release touches
// no atomic read-modify-write, a first acquisition one compare-and-swap and a
// last release one exchange. While the process has a single thread (the C
// library's own flag, which it clears before a second thread starts) no
// other thread can hold or wait for the lock, and both become plain stores.
#ifndef KIV_CORE_RECURSIVE_LOCK_H
#define KIV_CORE_RECURSIVE_LOCK_H

#include <KivAPI.h>

#include <atomic>
#include <cstdint>

#include "core/KivSingleThreadLinux.h"

namespace kiv {

// The calling thread's key (kiv::threadKey()), cached for the locks in a
// variable that needs no look-up call in a shared library.
KIV_INTERNAL uint64_t lockKeySlow();
extern __thread uint64_t tLockKey __attribute__((tls_model("initial-exec"))) KIV_INTERNAL;

inline uint64_t lockKey() {
  uint64_t const k = tLockKey;
  return __builtin_expect(k != 0, 1) ? k : lockKeySlow();
}

}  // namespace kiv

// One step of a busy wait.
inline void kivCpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct KIV_INTERNAL KivRecursiveLock {
  // 0 free, 1 held, 2 held with waiters (futex word).
  std::atomic<uint32_t> state;
  // depth counts the owner's nested acquisitions (0 when free).
  std::atomic<uint32_t> nesting;
  // Thread key of the owner, 0 when free.
  std::atomic<uint64_t> owner;

  // Waits without limit; nests when the caller holds it already.
  inline void acquire();
  // Acquires without waiting; answers false when another thread holds it.
  inline bool tryAcquire();
  // Releases one level when the caller holds it; does nothing otherwise.
  inline void release();
  bool heldByCaller() const;
  // The owner's nesting depth (0 when free).
  uint32_t depth() const;

 private:
  // The first acquisition by me: free -> held, or held by another thread.
  inline bool takeFree();
  // Spins, then sleeps until the lock is handed over; the caller is me.
  void acquireContended(uint64_t me);
  void wakeOne();
};

inline bool KivRecursiveLock::takeFree() {
  if (kiv::singleThreaded()) {
    // No other thread exists to hold the lock or to race for it.
    if (state.load(std::memory_order_relaxed) != 0) return false;
    state.store(1, std::memory_order_relaxed);
    return true;
  }
  uint32_t expected = 0;
  return state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                       std::memory_order_relaxed);
}

inline void KivRecursiveLock::acquire() {
  uint64_t const me = kiv::lockKey();
  if (owner.load(std::memory_order_relaxed) == me) {
    nesting.store(nesting.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  if (__builtin_expect(!takeFree(), 0)) {
    acquireContended(me);
    return;
  }
  owner.store(me, std::memory_order_relaxed);
  nesting.store(1, std::memory_order_relaxed);
}

inline bool KivRecursiveLock::tryAcquire() {
  uint64_t const me = kiv::lockKey();
  if (owner.load(std::memory_order_relaxed) == me) {
    nesting.store(nesting.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
  }
  if (!takeFree()) return false;
  owner.store(me, std::memory_order_relaxed);
  nesting.store(1, std::memory_order_relaxed);
  return true;
}

inline void KivRecursiveLock::release() {
  if (owner.load(std::memory_order_relaxed) != kiv::lockKey()) return;
  uint32_t const d = nesting.load(std::memory_order_relaxed);
  if (d == 0) return;
  if (d > 1) {
    nesting.store(d - 1, std::memory_order_relaxed);
    return;
  }
  nesting.store(0, std::memory_order_relaxed);
  owner.store(0, std::memory_order_relaxed);
  if (kiv::singleThreaded()) {
    // Nobody can be waiting (a waiter is another thread).
    state.store(0, std::memory_order_release);
    return;
  }
  if (__builtin_expect(state.exchange(0, std::memory_order_release) == 2, 0)) wakeOne();
}

#endif
