// The process context's singletons: a heap handle in a process slot,
// guarded by a numbered lock. The getters of each layer (dispatcher,
// configuration, registered errors, time zones) build on these, with a
// maker of their own class.
#ifndef KIV_CORE_KIVPROCESSSINGLETON_H
#define KIV_CORE_KIVPROCESSSINGLETON_H

#include <KivObject.h>

#include "core/KivSlots.h"

// Makes a new singleton: a heap handle of the singleton's class (made
// through the factory), or null when none could be made.
typedef KivObject *(*KivSingletonMaker)();

// Copies the singleton of slot into out (a handle of its class) under lock.
// When the slot is empty and make is given, the singleton is made first,
// once, under the same lock, unless the process is shutting down. out is
// left empty when there is none.
KIV_INTERNAL void kivSingletonGet(KivProcessSlot slot, KivProcessLock lock, KivObject &out,
                                  KivSingletonMaker make);
// Stores copy (a heap handle, or null) in slot under lock; the old one is
// freed after the lock is released.
KIV_INTERNAL void kivSingletonSet(KivProcessSlot slot, KivProcessLock lock, KivObject *copy);

#endif
