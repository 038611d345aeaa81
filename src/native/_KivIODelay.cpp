// The library's sleep.
#include "native/_KivIODelay.h"

#include <KivNative.h>

#include <cerrno>
#include <ctime>

void _KivIODelay(unsigned long ms) {
  timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void KivIOTimeDelay(long ms) {
  _KivIODelay(static_cast<unsigned long>(static_cast<uint16_t>(static_cast<unsigned long>(ms))));
}
