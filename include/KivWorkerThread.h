// KivWorkerThread: a member of the worker pool: the runnable of a thread that takes items from the
// worker queue and runs them, obeying its thread's commands between passes (1 run, 2 suspend, 4
// stop after the pass).
//
// handler takes and runs items for one pass, at most 200 ms of waiting (it returns 1 when a wait
// ran empty, or once 200 ms have passed after an item), clearing the thread's error stack before
// each item and logging the errors an item leaves. setIPC / getIPC replace and answer the
// worker's channel (nothing reads it); setThread / getThread the thread that runs the worker.
// The pool's last member is subscribed to the pool commands "GetThreadList", "AddWorkerThread",
// "SuspendWorkerThread", "ResumeWorkerThread" and "DeleteWorkerThread", which any publisher may
// send: a worker is named in them by its "NumID", a number of the process's token table that
// stands for it while it lives (a stale or made-up number names no worker).
//
// Plain bridges: a worker's fields are set by the pool before its thread reads them. The null
// object answers the empty results.
#ifndef KIV_KIVWORKERTHREAD_H
#define KIV_KIVWORKERTHREAD_H

#include <KivRunnable.h>

class KivIPC;
class KivThread;

// (handle, handle base, real class, real base, class ID, shape)
#define KivWorkerThread_CLASS \
  (KivWorkerThread, KivRunnable, KivRWorkerThread, KivRRunnable, kivClassWorkerThread, PLAIN)
#define KivWorkerThread_BRIDGES(X, C)                   \
  X(C, int, handler, (), ())                            \
  X(C, void, setIPC, (KivIPC & ipc), (ipc))             \
  X(C, KivIPC, getIPC, (), ())                          \
  X(C, void, setThread, (KivThread & thread), (thread)) \
  X(C, KivThread, getThread, (), ())

class KIV_API KivWorkerThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivWorkerThread)
};

KIV_BRIDGE_DECLARE(KivWorkerThread)

#endif
