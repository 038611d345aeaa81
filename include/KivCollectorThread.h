// KivCollectorThread: the body of a compound list's "Collector" thread. It
// learns of started sub-lists from its channel (see <KivCompoundList.h>),
// takes at most one chunk from each sub-list runnable's channel per pass
// (last first), appends the chunk's elements to the sub-list and publishes
// "NotifyNewSearchResults" through the process dispatcher, on its own
// thread: the action a parameters element holding "NotifyNewSearchResults",
// the object a plain element holding a copy of the chunk's "Idx", the
// parameters the chunk. Passes are 50 ms apart.
//
// A sub-list has finished when its chunk without entries came, when its
// runnable ended without one (its channel empty), or when it stayed inside
// one readNext longer than kivSublistReadTimeout seconds (logged once; its
// later chunks are still published). The collector ends after the pass in
// which the last announced sub-list finished, or after a stop command; a
// sub-list announced meanwhile keeps it running.
//
// run answers the last handler result; handler answers 0 when the pass
// ended the collector, else 1; isDone 1 when no announced sub-list is
// unfinished. Channel values that name no announcement or chunk are
// skipped. run and isDone never take the object's lock (the collector's
// state has a lock of its own); the other bridges take it once the object
// is shared. The null object answers 0 and empty handles.
#ifndef KIV_KIVCOLLECTORTHREAD_H
#define KIV_KIVCOLLECTORTHREAD_H

#include <KivRunnable.h>

class KivArray;
class KivIPC;

// (handle, handle base, real class, real base, class ID, shape)
#define KivCollectorThread_CLASS                                                                \
  (KivCollectorThread, KivRunnable, KivRCollectorThread, KivRRunnable, kivClassCollectorThread, \
   SAFE)
#define KivCollectorThread_BRIDGES(X, C)    \
  KIV_PLAIN_LINE(X, C, int, run, (), ())    \
  X(C, int, handler, (), ())                \
  KIV_PLAIN_LINE(X, C, int, isDone, (), ()) \
  X(C, void, setIPC, (KivIPC & ipc), (ipc)) \
  X(C, KivIPC, getIPC, (), ())              \
  X(C, void, setSublistThreadArray, (KivArray & array), (array))

class KIV_API KivCollectorThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivCollectorThread)
};

KIV_BRIDGE_DECLARE(KivCollectorThread)

#endif
