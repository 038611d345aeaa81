// The library's attach step: runs once per process, from the shared
// library's constructor or, in a static link, from the first KivGlobalsInit.
#ifndef KIV_CORE_KIVATTACH_H
#define KIV_CORE_KIVATTACH_H

#include <KivAPI.h>

#include "native/_KivThread.h"

// Runs the attach step once (later calls wait for the first); answers 0 when
// the attach semaphore exists, else KIV_ERR_LOCK_FAILED.
KIV_INTERNAL int kivAttach();
// The attach semaphore (0 when the attach step failed or has not run).
KIV_INTERNAL KivSemHandle *kivAttachSemaphore();
// The library's module instance handle: the base address of the loaded
// module that holds this code (0 before the attach step).
KIV_INTERNAL void *kivAttachModuleHandle();

// True when the process is registered for the process-wide barrier
// (kivMembarrierIssue may then be called).
KIV_INTERNAL bool kivAttachMembarrierReady();

// Functions to run when the library is unloaded (or the process ends), in
// the reverse order of registration. At most 32; answers 0 when added,
// KIV_ERR_NULL_ARGUMENT for a null hook or when 32 are registered.
typedef void (*KivUnloadHook)();
KIV_INTERNAL int kivAttachAddUnloadHook(KivUnloadHook hook);

#endif
