// The library's sleep as the native interface offers it; the sleep itself
// is in the IO family's platform file.
#include "native/_KivIODelay.h"

#include <KivNative.h>

#include <cstdint>

void KivIOTimeDelay(long ms) {
  _KivIODelay(static_cast<unsigned long>(static_cast<uint16_t>(static_cast<unsigned long>(ms))));
}
