// KivThread: the object of a thread that runs code of the library. Each such
// thread, started by the library or a host thread that entered it, owns one
// thread object while it is in the process thread table
// (KivProcess::getCurrThread).
//
// A thread object ties the thread to its native block (command word,
// status word, create flags); an adopted host thread has none, and then
// every query answers 0 and commands are ignored. Commands: 1 run, 2
// suspend, 4 stop, 8 (sent when a thread destroys its own object); commands
// sent before the thread reads them are ORed, and reading clears them.
// Status: 16 created, 1 running, 8 body returned.
//
// The object also carries the thread's error stack (setError ... logErrors)
// and a scratch element (getXMLData). Plain bridges: a thread object is used
// by its own thread; other threads reach it only through the command and
// status words, which the native block serialises. The null object answers
// 0, empty handles and does nothing.
#ifndef KIV_KIVTHREAD_H
#define KIV_KIVTHREAD_H

#include <KivObject.h>

#include <cstdint>

class KivDOMElement;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivThread_CLASS (KivThread, KivObject, KivRThread, KivRObject, kivClassThread, PLAIN)
#define KivThread_BRIDGES(X, C)                                                                  \
  X(C, void, destroyThread, (), ())                                                              \
  X(C, uint64_t, getThreadID, (), ())                                                            \
  X(C, KivString, getThreadName, (), ())                                                         \
  X(C, long, getCommand, (), ())                                                                 \
  X(C, void, setCommand, (long bits), (bits))                                                    \
  X(C, long, getCreateFlags, (), ())                                                             \
  X(C, long, getStatus, (), ())                                                                  \
  X(C, void, setStatus, (long value), (value))                                                   \
  X(C, int, errorOK, (), ())                                                                     \
  X(C, void, setError, (KivString const &name, char const *file, long line), (name, file, line)) \
  X(C, void, setError, (long errorID, char const *file, long line), (errorID, file, line))       \
  X(C, long, getErrorID, (), ())                                                                 \
  X(C, KivString, getErrorName, (), ())                                                          \
  X(C, KivDOMElement, getErrorObject, (), ())                                                    \
  X(C, void, clearErrors, (), ())                                                                \
  X(C, void, popError, (), ())                                                                   \
  X(C, KivDOMElement, getErrors, (), ())                                                         \
  X(C, void, logErrors, (), ())                                                                  \
  X(C, KivDOMElement, getXMLData, (), ())

// destroyThread: without a native block nothing happens; called by the
// thread on its own object it sends command 8 and returns; otherwise it
// sends stop (4) and waits, without a time limit, until the thread's body
// has returned (status 8), then frees the native block. A thread whose
// body never reads its commands keeps it waiting.
//
// getThreadID: the thread's key (never reused in the process). getThreadName:
// the name given to KivProcess::createThread, cut to 23 characters; empty for
// an adopted thread.
class KIV_API KivThread : public KivObject {
  KIV_HANDLE_CLASS(KivThread)
};

KIV_BRIDGE_DECLARE(KivThread)

#endif
