// KivTCPListenerThread: the runnable of a thread that accepts TCP connections on a port
// (KivProcess::startListenerThread). Its methods come with its own class; until then the handle has
// the object's methods only, and the null object answers the empty results.
#ifndef KIV_KIVTCPLISTENERTHREAD_H
#define KIV_KIVTCPLISTENERTHREAD_H

#include <KivRunnable.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPListenerThread_CLASS                                         \
  (KivTCPListenerThread, KivRunnable, KivRTCPListenerThread, KivRRunnable, \
   kivClassTCPListenerThread, PLAIN)
#define KivTCPListenerThread_BRIDGES(X, C)

class KIV_API KivTCPListenerThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivTCPListenerThread)
};

KIV_BRIDGE_DECLARE(KivTCPListenerThread)

#endif
