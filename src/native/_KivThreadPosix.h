// The seam of the native thread family to its platform file: starting a
// detached thread with a stack floor and naming the running thread.
#ifndef KIV_NATIVE_KIVTHREADPOSIX_H
#define KIV_NATIVE_KIVTHREADPOSIX_H

#include <KivAPI.h>

#include <cstddef>

// Starts fn(arg) on a detached thread whose stack is max(stackSize, 256 KiB),
// page-rounded. Answers 0 or the platform's error number.
KIV_INTERNAL int kivThreadStartDetached(void *(*fn)(void *), void *arg, size_t stackSize);
// Sets the running thread's OS name to the first 15 characters of name.
KIV_INTERNAL void kivThreadSetOsName(char const *name);

#endif
