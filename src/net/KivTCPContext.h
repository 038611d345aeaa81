// The process's one TCP/IP context, counted: clients, streams and servers
// each hold a reference while they use it, so that none of them depends on
// another living longer. The first acquire loads it (no log callback); the
// last release unloads it.
#ifndef KIV_NET_KIVTCPCONTEXT_H
#define KIV_NET_KIVTCPCONTEXT_H

#include <KivAPI.h>

#include "memory/_KivMM.h"

// Takes one reference and answers 0 with the context in *context, or the
// native load's code (no reference taken, *context 0); a later acquire
// tries the load again.
KIV_INTERNAL long kivTcpContextAcquire(KivMemHandle *context);
// Gives one reference back; the last one unloads the context. A release
// without a reference does nothing.
KIV_INTERNAL void kivTcpContextRelease();
// The references held now (for tests).
KIV_INTERNAL long kivTcpContextReferences();

#endif
