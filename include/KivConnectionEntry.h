// KivConnectionEntry: one connection of the dispatcher's pool of remote
// connections (KivDispatcher::publish (host, port, ev)): the peer's host as
// the caller named it (an address, a host name or "{localHost}"), its port,
// the open packet stream (an empty handle when the connect failed) and the
// in-use mark that keeps the connection to one exchange at a time.
//
// A copy of an entry's object shares its host and stream handles. The null
// object answers 0 and empty handles and does nothing. Every operation takes
// the entry's lock once it is shared between threads.
#ifndef KIV_KIVCONNECTIONENTRY_H
#define KIV_KIVCONNECTIONENTRY_H

#include <KivObject.h>

class KivString;
class KivTCPStream;

// (handle, handle base, real class, real base, class ID, shape)
#define KivConnectionEntry_CLASS \
  (KivConnectionEntry, KivObject, KivRConnectionEntry, KivRObject, kivClassConnectionEntry, SAFE)
#define KivConnectionEntry_BRIDGES(X, C)                   \
  X(C, long, getIPP, (), ())                               \
  X(C, void, setIPP, (long port), (port))                  \
  X(C, KivString, getIPA, (), ())                          \
  X(C, void, setIPA, (KivString const &host), (host))      \
  X(C, KivTCPStream, getStream, (), ())                    \
  X(C, void, setStream, (KivTCPStream & stream), (stream)) \
  X(C, int, inUse, (), ())                                 \
  X(C, void, setInUse, (), ())                             \
  X(C, void, setNotInUse, (), ())

class KIV_API KivConnectionEntry : public KivObject {
  KIV_HANDLE_CLASS(KivConnectionEntry)
};

KIV_BRIDGE_DECLARE(KivConnectionEntry)

// The pool's order: by host (equal texts, compared with case, then by
// port, signed), else by the hosts' compareTo. Both arguments are
// KivObject pointers on entries; nonzero when a orders before b.
KIV_API int kivConnectionEntryLess(void *a, void *b);

#endif
