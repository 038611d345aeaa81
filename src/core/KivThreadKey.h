// Per-thread identity: a number that names the running thread and no other
// thread ever, in this process. It is never reused, unlike pthread_self().
#ifndef KIV_CORE_THREAD_KEY_H
#define KIV_CORE_THREAD_KEY_H

#include <KivAPI.h>

#include <cstdint>

namespace kiv {

KIV_INTERNAL uint64_t threadKeyNew();

// The calling thread's key (never 0).
inline uint64_t threadKey() {
  static thread_local uint64_t key = 0;
  if (__builtin_expect(key == 0, 0)) key = threadKeyNew();
  return key;
}

}  // namespace kiv

#endif
