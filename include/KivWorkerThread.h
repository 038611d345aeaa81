// KivWorkerThread: a member of the worker pool: the runnable of a thread that takes items from the
// worker queue (KivProcess::getWork). Its methods come with its own class; until then the handle
// has the object's methods only, and the null object answers the empty results.
#ifndef KIV_KIVWORKERTHREAD_H
#define KIV_KIVWORKERTHREAD_H

#include <KivRunnable.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivWorkerThread_CLASS \
  (KivWorkerThread, KivRunnable, KivRWorkerThread, KivRRunnable, kivClassWorkerThread, PLAIN)
#define KivWorkerThread_BRIDGES(X, C)

class KIV_API KivWorkerThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivWorkerThread)
};

KIV_BRIDGE_DECLARE(KivWorkerThread)

#endif
