// KivTCPListenerThread: the runnable of a thread that accepts TCP
// connections on one port ("KivTCPListenerThread"), made by
// KivProcess::startListenerThread, whose thread is named "KIV HTTP
// Listener" for buffered streams (0x4005E) and "KIV TCP/IP Listener" for
// every other type.
//
// run accepts until the thread is told to stop (command 4; noticed within
// one accept wait of 2 seconds, also when it came before run started) or
// the library shuts down. Each accepted connection (a stream of the
// listener's type, the packet stream by default, with 20 seconds for each
// later receive and send) goes to a worker as an accept work item, which
// publishes the event "TcpAccept" (0x4007C) with the stream as its event
// object, the port as the parameters' "TcpPort" (0x4005F), and the
// publisher (setPublisher) as the stream's owning service. A suspend
// leaves the listener accepting. A port that cannot be bound is tried again
// every 2 seconds (logged once). The listener binds 127.0.0.1 unless the
// configuration's "TcpListenAddress" names another address.
//
// Subscribe to "TcpAccept" synchronously: an asynchronous subscriber gets a
// copy of the event, whose stream is an unconnected copy. The connection
// belongs to the subscriber that keeps its stream; one that nobody keeps is
// closed with its stream. To serve many connections without a thread each,
// a handler answers one message and gives the connection back to the
// reader pool, which hands it to a worker again as "TcpAccept" when its
// next input comes:
//
//   void MyService::eventHandler (KivEvent &event) {
//     KivTCPStream stream (event.getEventObject ());
//     long port = event.getParameters ().getInteger ("TcpPort");
//     ... read one request from stream, write its answer, stream.flush () ...
//     KivProcess::setReaderWork (reinterpret_cast<long> (
//         new _KivTCPAcceptWork (stream, port, kivClassTCPPacketStream, getService ())));
//   }
//
// A stream given to the reader pool belongs to it until it comes back.
//
// The type -1 (the reader pool's wake-up listener) is started by the reader
// pool only: given to startListenerThread it logs a warning and accepts
// nothing. SSL is not built: a listener marked with setSSL logs the
// server's error and ends.
//
// setSniffer installs an observer (the caller keeps it alive) on every
// connection accepted from then on; it may be set while the listener runs.
// The other setters are meant for before the thread starts. No object lock
// is taken. The null object answers 0, empty handles or nothing.
#ifndef KIV_KIVTCPLISTENERTHREAD_H
#define KIV_KIVTCPLISTENERTHREAD_H

#include <KivRunnable.h>
#include <KivTCPServer.h>

class KivIOStreamSniffer;
class KivIPC;
class KivString;
class KivThread;

// The accept work item: publishes "TcpAccept" for its stream on a worker.
class KIV_API _KivTCPAcceptWork : public _KivTCPStreamWork {
 public:
  _KivTCPAcceptWork(KivTCPStream const &connection, long port, long streamType, long publisher);
  // Publishes the event and deletes the item.
  void execute() override;

  int32_t port;
  int32_t streamType;
  int32_t publisher;
};

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPListenerThread_CLASS                                         \
  (KivTCPListenerThread, KivRunnable, KivRTCPListenerThread, KivRRunnable, \
   kivClassTCPListenerThread, PLAIN)
#define KivTCPListenerThread_BRIDGES(X, C)                          \
  X(C, int, handler, (), ())                                        \
  X(C, void, setPort, (long port), (port))                          \
  X(C, void, setTCPStreamType, (long classID), (classID))           \
  X(C, void, setIPC, (KivIPC & ipc), (ipc))                         \
  X(C, KivIPC, getIPC, (), ())                                      \
  X(C, void, setSniffer, (KivIOStreamSniffer * sniffer), (sniffer)) \
  X(C, void, setThread, (KivThread & thread), (thread))             \
  X(C, KivThread, getThread, (), ())                                \
  X(C, long, getPort, (), ())                                       \
  X(C, void, setPublisher, (KivString const &name), (name))         \
  X(C, void, setPublisher, (long serviceID), (serviceID))           \
  X(C, void, setSSL, (), ())

class KIV_API KivTCPListenerThread : public KivRunnable {
  KIV_HANDLE_CLASS(KivTCPListenerThread)
};

KIV_BRIDGE_DECLARE(KivTCPListenerThread)

#endif
