// Random words for process-private keys (the token table's key).
#ifndef KIV_CORE_KIVRANDOMLINUX_H
#define KIV_CORE_KIVRANDOMLINUX_H

#include <KivAPI.h>

#include <cstdint>

// Two words from the kernel's random source or, when it does not answer at
// once, mixed from the clock, the process ID and a stack address.
KIV_INTERNAL void kivRandomKey(uint32_t key[2]);

#endif
