// The process-wide barrier: one call that makes every other thread of the
// process pass a full memory barrier (the kernel's private expedited
// membarrier), so that their plain stores need no fence of their own.
#ifndef KIV_CORE_KIVMEMBARRIERLINUX_H
#define KIV_CORE_KIVMEMBARRIERLINUX_H

#include <KivAPI.h>

// Registers the process for the barrier (again, after a fork); answers 0
// when the barrier may be issued from now on, else the error number.
KIV_INTERNAL int kivMembarrierRegister();
// Issues the barrier; 0 when done, else the error number (not registered,
// or not available).
KIV_INTERNAL int kivMembarrierIssue();

#endif
