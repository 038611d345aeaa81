// The attach step's platform side: the loaded module of an address and the
// attach semaphore's storage.
#ifndef KIV_CORE_KIVATTACHLINUX_H
#define KIV_CORE_KIVATTACHLINUX_H

#include <KivAPI.h>

#include "native/_KivThread.h"

// The base address of the loaded module (the shared library or the
// executable) that holds address; null when it cannot be told.
KIV_INTERNAL void *kivAttachModuleOf(void const *address);
// Makes the attach semaphore (a lock semaphore with count 1, used through
// the kivLocalSem calls) in static storage: it lives for the process and is
// never closed. Answers 0 on success, else the error number; call it once.
KIV_INTERNAL int kivAttachSemaphoreMake(KivSemHandle *out);

#endif
