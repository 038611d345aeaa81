// KivReaderThread: a member of the reader pool: the runnable of a thread that collects the reader
// queue (KivProcess::getReaderWork). Its methods come with its own class; until then the handle has
// the object's methods only, and the null object answers the empty results.
#ifndef KIV_KIVREADERTHREAD_H
#define KIV_KIVREADERTHREAD_H

#include <KivRunnable.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivReaderThread_CLASS \
  (KivReaderThread, KivRunnable, KivRReaderThread, KivRRunnable, kivClassReaderThread, PLAIN)
#define KivReaderThread_BRIDGES(X, C)

class KIV_API KivReaderThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivReaderThread)
};

KIV_BRIDGE_DECLARE(KivReaderThread)

#endif
