// KivReaderThread: a member of the reader pool ("ReaderThread"): the
// runnable of a thread that watches idle TCP connections, many per thread,
// and hands each connection whose input comes to a worker.
//
// Connections reach the pool as _KivTCPStreamWork items through
// KivProcess::setReaderWork (see <KivTCPListenerThread.h>); any reader may
// take an item. A reader keeps a TCP server of its own on 127.0.0.1 at a
// port the system picks, and a loopback wake-up connection to it: its
// wake-up listener ("KIV Reader Listener") accepts that one connection and
// no other, and gives it to the reader, which watches it with its items.
// Until then the reader collects the queued items (a reader that gets no
// wake-up connection within 10 seconds logs a warning and serves anyway);
// from then on each pass drains the reader queue and lets the server's
// peek wait, at most a second, for input on all its connections.
//
// interrupt wakes the reader from that wait (it writes the wake-up message,
// the 32-bit 0, to its wake-up connection and flushes it); nothing once
// the reader's run has ended. setServer records the server whose peek
// serves the collected connections. setIPC / getIPC replace and answer the
// reader's channel (nothing reads it); setThread / getThread the thread
// that runs the reader.
//
// Commands between passes: 1 resumes, 2 suspends (the reader then serves
// nothing and sleeps in 50 ms passes), bit 4 stops after the pass. The
// pool's last member is subscribed to the pool commands "GetThreadList",
// "AddReaderThread", "SuspendReaderThread", "ResumeReaderThread" and
// "DeleteReaderThread"; a reader is named in them by its "NumID", a number
// of the process's token table that stands for it while it lives. Suspend,
// resume and delete wake the reader they name.
//
// Plain bridges: a reader's fields are set by the pool before its thread
// reads them (interrupt may come from any thread). The null object answers
// the empty results.
#ifndef KIV_KIVREADERTHREAD_H
#define KIV_KIVREADERTHREAD_H

#include <KivRunnable.h>

class KivIPC;
class KivTCPServer;
class KivThread;

// (handle, handle base, real class, real base, class ID, shape)
#define KivReaderThread_CLASS \
  (KivReaderThread, KivRunnable, KivRReaderThread, KivRRunnable, kivClassReaderThread, PLAIN)
#define KivReaderThread_BRIDGES(X, C)                   \
  X(C, int, handler, (), ())                            \
  X(C, void, setIPC, (KivIPC & ipc), (ipc))             \
  X(C, KivIPC, getIPC, (), ())                          \
  X(C, void, setThread, (KivThread & thread), (thread)) \
  X(C, KivThread, getThread, (), ())                    \
  X(C, void, interrupt, (), ())                         \
  X(C, void, setServer, (KivTCPServer & server), (server))

class KIV_API KivReaderThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivReaderThread)
};

KIV_BRIDGE_DECLARE(KivReaderThread)

#endif
