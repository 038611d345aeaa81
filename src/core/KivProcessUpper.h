// Entry points that the core (and the layers between it and the threads,
// services and logger layers) call, defined in those higher layers' own
// sources. The core names only portable types and the element handle here
// and includes nothing of theirs; the library always links every layer.
#ifndef KIV_CORE_KIVPROCESSUPPER_H
#define KIV_CORE_KIVPROCESSUPPER_H

#include <KivAPI.h>

class KivDOMElement;

// The process context's shutting-down flag (slot 51): set by
// KivProcess::notifyKivDestroy, cleared by the first KivProcess::init.
// Defined in the core.
KIV_INTERNAL bool kivProcessShuttingDown();

// --- threads layer (src/threads) ---
// First KivProcess::init, under lock 3: the work semaphore (count 0) and
// the thread table.
KIV_INTERNAL void kivProcessThreadsInit();
// KivProcess::notifyKivDestroy, with the flag set: stops and joins the
// workers, the listeners and the readers, then frees the queues and the work
// semaphore.
KIV_INTERNAL void kivProcessThreadsStop();
// Last KivProcess::destroy, under lock 3: frees the thread table.
KIV_INTERNAL void kivProcessThreadsDestroy();
// Pushes the error name (8-bit text) on the calling thread's error stack;
// source and line name the raiser and are not kept.
KIV_INTERNAL void kivThreadSetError(char const *name, char const *source, long line);
// The same with one text child on the new entry: child names it, text is its
// value.
KIV_INTERNAL void kivThreadSetErrorText(char const *name, char const *child, char const *text,
                                        char const *source, long line);
// The calling thread's errorOK: 1 when no error is pending (also for a
// thread without a thread object), else 0.
KIV_INTERNAL int kivThreadErrorOK();
// KivThread::getErrorObject of the calling thread: the newest error, or an
// empty handle.
KIV_INTERNAL KivDOMElement kivThreadErrorObject();

// --- logger layer (src/logger) ---
// KivLogger::setAutoClose.
KIV_INTERNAL void kivLoggerSetAutoClose(int on);

#endif
