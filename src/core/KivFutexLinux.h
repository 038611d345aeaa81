// Waiting on a 32-bit word of this process and waking its waiters (the
// kernel's private futex operations). Used by the recursive lock and by the
// objects' first-share hand-over.
#ifndef KIV_CORE_KIVFUTEXLINUX_H
#define KIV_CORE_KIVFUTEXLINUX_H

#include <KivAPI.h>

#include <atomic>
#include <cstdint>

static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  sizeof(std::atomic<uint32_t>) == sizeof(uint32_t),
              "a futex word is a plain 32-bit word");

// Sleeps while word holds expected, until a wake (or a spurious return: the
// caller reads the word again).
KIV_INTERNAL void kivFutexWait(std::atomic<uint32_t> &word, uint32_t expected);
// Wakes up to count threads waiting on word (count < 0: all of them).
KIV_INTERNAL void kivFutexWake(std::atomic<uint32_t> &word, int count);

#endif
