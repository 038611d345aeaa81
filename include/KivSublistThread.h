// KivSublistThread: the body of the thread that reads one sub-list of a
// compound list (see <KivCompoundList.h>). Each pass, 50 ms apart, asks the
// list for its next chunk (readNext with 50 times the number of passes so
// far: 0, 50, 100 ...), appends a copy of the list's first "Idx" child to
// it and writes it to the runnable's own channel for the collector. An
// empty handle ends the thread and sends nothing; a chunk without entries
// is the final one and ends it too; a stop command ends it after one more
// pass.
//
// setList sets the list before the runnable's thread starts (later it is
// ignored, with a warning); handler answers 1 when a chunk with entries was
// sent, else 0. Chunks left in the channel go with the runnable. Plain
// bridges: the list and the channel do not change once the thread runs.
// The null object answers 0 and empty handles.
#ifndef KIV_KIVSUBLISTTHREAD_H
#define KIV_KIVSUBLISTTHREAD_H

#include <KivRunnable.h>

class KivIPC;
class KivList;

// (handle, handle base, real class, real base, class ID, shape)
#define KivSublistThread_CLASS \
  (KivSublistThread, KivRunnable, KivRSublistThread, KivRRunnable, kivClassSublistThread, PLAIN)
#define KivSublistThread_BRIDGES(X, C)          \
  X(C, int, run, (), ())                        \
  X(C, int, handler, (), ())                    \
  X(C, void, setList, (KivList & list), (list)) \
  X(C, KivList, getList, (), ())                \
  X(C, KivIPC, getIPC, (), ())

class KIV_API KivSublistThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivSublistThread)
};

KIV_BRIDGE_DECLARE(KivSublistThread)

#endif
