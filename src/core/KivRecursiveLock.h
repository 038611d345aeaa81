// A recursive lock owned by a thread (named by its thread key). It needs no
// creation step: a zero-initialised record is a free lock, so records can be
// allocated zeroed or live in static storage. Only the owner releases it; a
// release by any other thread releases nothing.
#ifndef KIV_CORE_RECURSIVE_LOCK_H
#define KIV_CORE_RECURSIVE_LOCK_H

#include <KivAPI.h>
#include <atomic>
#include <cstdint>

struct KIV_INTERNAL KivRecursiveLock {
  // 0 free, 1 held, 2 held with waiters (futex word).
  std::atomic<uint32_t> state;
  // depth counts the owner's nested acquisitions (0 when free).
  std::atomic<uint32_t> nesting;
  // Thread key of the owner, 0 when free.
  std::atomic<uint64_t> owner;

  // Waits without limit; nests when the caller holds it already.
  void acquire();
  // Acquires without waiting; answers false when another thread holds it.
  bool tryAcquire();
  // Releases one level when the caller holds it; does nothing otherwise.
  void release();
  bool heldByCaller() const;
  // The owner's nesting depth (0 when free).
  uint32_t depth() const;
};

static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex word must be lock-free");

#endif
