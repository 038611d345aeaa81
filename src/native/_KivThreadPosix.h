// POSIX pieces of the native thread family: starting a detached pthread with
// a stack floor, naming the running thread, and deadlines for timed waits.
#ifndef KIV_NATIVE_KIVTHREADPOSIX_H
#define KIV_NATIVE_KIVTHREADPOSIX_H

#include <KivAPI.h>
#include <pthread.h>
#include <time.h>

#include <cstddef>

// Starts fn(arg) on a detached thread whose stack is max(stackSize, 256 KiB),
// page-rounded. Answers 0 or the pthread error.
KIV_INTERNAL int kivPosixStartThread(void *(*fn)(void *), void *arg, size_t stackSize,
                                     pthread_t *out);
// Sets the running thread's OS name to the first 15 characters of name.
KIV_INTERNAL void kivPosixNameThread(char const *name);
// An absolute deadline ms milliseconds from now on the given clock.
KIV_INTERNAL timespec kivPosixDeadline(clockid_t clock, long ms);

#endif
