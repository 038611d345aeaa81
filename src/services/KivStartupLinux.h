// The seam between start-up and its system calls: portable types only.
#ifndef KIV_SERVICES_KIVSTARTUPLINUX_H
#define KIV_SERVICES_KIVSTARTUPLINUX_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

// The executable's file name (/proc/self/exe) into out; 0, or the system's
// error number (ENAMETOOLONG when it does not fit: never a cut name).
KIV_INTERNAL long kivExecutableName(char *out, size_t size);
// Sets the affinity of every thread of the process to the processors whose
// bits are set (bits 0 to 63, below the system's CPU set size); 0, or the
// first error number (EINVAL for a mask without a usable bit).
KIV_INTERNAL int kivAffinitySet(uint64_t mask);
// The calling thread's affinity as a mask of bits 0 to 63; 0 or an error
// number.
KIV_INTERNAL int kivAffinityGet(uint64_t *mask);

#endif
