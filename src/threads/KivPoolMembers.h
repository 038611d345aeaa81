// The calls that the pools and listeners make on the objects they create:
// reader and listener runnables and their channels (workers of the worker
// class take theirs through that class). The classes of those objects
// install them when they come; until then each call does nothing, and tests
// install their own.
#ifndef KIV_THREADS_KIVPOOLMEMBERS_H
#define KIV_THREADS_KIVPOOLMEMBERS_H

#include <KivAPI.h>

class KivObject;
class KivThread;

struct KivPoolMemberOps {
  // setIPC (KivIPC &) of a worker, reader or listener.
  void (*setIPC)(KivObject const &member, KivObject const &ipc);
  // setThread (KivThread &) of a worker, reader or listener.
  void (*setThread)(KivObject const &member, KivThread const &thread);
  // KivReaderThread::interrupt: wakes the reader to collect its queue.
  void (*interrupt)(KivObject const &reader);
  // A listener's settings: setSSL when secure, setPort, setTCPStreamType,
  // setPublisher.
  void (*configureListener)(KivObject const &listener, long port, long streamType, long publisher,
                            int secure);
};

// Installs ops (null: the calls do nothing); answers the previous ones.
KIV_INTERNAL KivPoolMemberOps const *kivPoolSetMemberOps(KivPoolMemberOps const *ops);

#endif
