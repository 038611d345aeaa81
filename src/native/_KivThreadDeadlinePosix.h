// Deadlines for the timed waits of the platform files (semaphores, mutexes).
#ifndef KIV_NATIVE_KIVTHREADDEADLINEPOSIX_H
#define KIV_NATIVE_KIVTHREADDEADLINEPOSIX_H

#include <KivAPI.h>
#include <time.h>

// An absolute deadline ms milliseconds from now on the given clock.
KIV_INTERNAL timespec kivThreadDeadline(clockid_t clock, long ms);

#endif
