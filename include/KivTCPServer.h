// KivTCPServer: a listening TCP endpoint ("TcpServer").
//
// The server binds its port lazily, at the first openStream or peek, on
// 127.0.0.1, or on the address that the configuration's "TcpListenAddress"
// names (a dotted address of this machine, or "0.0.0.0" for every local
// address; read at each bind), with address reuse and a backlog of 5. A
// port outside 0 ... 65,535 does not bind; port 0 binds a port that the
// system picks. setPort closes the listening socket: the next use binds the
// new port. A bind that fails is logged once ("Error binding TCP server on
// port ...") until one succeeds, and tried again at each use.
//
// openStream (wait, timeout) waits up to wait seconds for one connection
// and answers it as a stream of the server's stream type (setTCPStreamType;
// the packet stream by default), whose receives and sends then wait at most
// timeout seconds each; nobody within the wait answers an empty handle and
// logs nothing; an unbound server answers an empty handle at once.
//
// peek (items) serves the reader pool: items is a reader's vector
// (_KivVoidPtrVector) of _KivTCPStreamWork pointers. It waits up to 1
// second until one of their connections has input (a stream with received
// bytes still in its buffer is ready at once); each item whose connection
// has input leaves the vector for the worker queue (KivProcess::setWork),
// whose worker owns it from then on (an item the queue refuses is deleted,
// which closes its connection). The reader pool's wake-up connection
// (isReaderInterrupt) gives up the wake-up messages it received, and the
// reader queue is then drained into the vector. Items whose connection is
// gone are deleted. A stream whose item sits in a reader's vector belongs
// to the reader pool: nobody else may use it meanwhile.
//
// SSL is not built: a server marked with setSSL binds nothing, logs one
// error and answers empty handles. Failures are logged, never pushed on the
// error stack. The null object answers empty handles or nothing. Every
// operation takes the object's lock once it is shared between threads.
#ifndef KIV_KIVTCPSERVER_H
#define KIV_KIVTCPSERVER_H

#include <KivObject.h>
#include <KivTCPStream.h>
#include <KivWork.h>

// A work item that waits for input on a TCP connection: the items of the
// reader queue and of a reader's vector. The stream is its first member.
class _KivTCPStreamWork : public _KivWork {
 public:
  _KivTCPStreamWork() = default;
  explicit _KivTCPStreamWork(KivTCPStream const &connection) : stream(connection) {}

  KivTCPStream stream;
};

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPServer_CLASS \
  (KivTCPServer, KivObject, KivRTCPServer, KivRObject, kivClassTCPServer, SAFE)
#define KivTCPServer_BRIDGES(X, C)                                           \
  X(C, void, setPort, (long port), (port))                                   \
  X(C, void, setTCPStreamType, (long classID), (classID))                    \
  X(C, KivTCPStream, openStream, (long wait, long timeout), (wait, timeout)) \
  X(C, void, peek, (void *items), (items))                                   \
  X(C, void, setSSL, (), ())

class KIV_API KivTCPServer : public KivObject {
  KIV_HANDLE_CLASS(KivTCPServer)
};

KIV_BRIDGE_DECLARE(KivTCPServer)

#endif
