#include "core/KivRandomLinux.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

void kivRandomKey(uint32_t key[2]) {
  uint32_t k[2] = {0, 0};
  if (getrandom(k, sizeof k, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof k)) {
    constexpr uint32_t kMix = 0x9E3779B1u;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    k[0] = static_cast<uint32_t>(ts.tv_nsec) ^ (static_cast<uint32_t>(getpid()) << 16);
    k[1] = static_cast<uint32_t>(ts.tv_sec) * kMix ^
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ts));
  }
  key[0] = k[0];
  key[1] = k[1];
}
