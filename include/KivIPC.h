// KivIPC: a stream over an in-process channel, one for each worker, reader and listener.
// Its methods come with its own class; until then the handle has the
// object's methods only, and the null object answers the empty results.
#ifndef KIV_KIVIPC_H
#define KIV_KIVIPC_H

#include <KivIOStream.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivIPC_CLASS (KivIPC, KivIOStream, KivRIPC, KivRIOStream, kivClassIPC, SAFE)
#define KivIPC_BRIDGES(X, C)

class KIV_API KivIPC : public KivIOStream {
  KIV_HANDLE_CLASS(KivIPC)
};

KIV_BRIDGE_DECLARE(KivIPC)

#endif
