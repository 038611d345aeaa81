// The system calls of the process context, instance accounting and the
// debug break (src/core/KivProcessLinux.cpp).
#ifndef KIV_CORE_KIVPROCESSPLATFORM_H
#define KIV_CORE_KIVPROCESSPLATFORM_H

#include <KivAPI.h>

// The process ID and the calling thread's system thread ID.
KIV_INTERNAL long kivSystemProcessId();
KIV_INTERNAL long kivSystemThreadId();
// 1 when a tracer (a debugger) is attached to the process.
KIV_INTERNAL int kivSystemTracerAttached();
// Raises SIGTRAP in the calling thread.
KIV_INTERNAL void kivSystemTrap();

#endif
