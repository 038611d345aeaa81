// KivTCPClient: a maker of connected TCP streams. It keeps a port (0), a
// host ("127.0.0.1": a dotted address or a host name), the class of stream
// to make (kivClassTCPPacketStream) and an SSL mark.
//
// openStream (wait, timeout) connects to the client's host and port and
// answers a new open stream of the client's stream type; the five-argument
// form names type, host and port itself. wait bounds the connect (0 one
// attempt that does not wait, 1 to 4 that many attempts of 5 seconds, 5 or
// more five attempts of that many seconds, -1 one attempt without limit);
// timeout (seconds, -1 no limit) bounds every later receive and send of
// the stream. An empty handle is the one sign of failure; the reason is
// logged: a type that is not a TCP stream class, a host with a character
// outside '!' ... '~', a port outside 1 ... 65,535, a connect that failed,
// and the SSL mark (SSL is not built: nothing is connected).
//
// A stream needs nothing of its client after its open: either may go first.
//
// The null object answers an empty handle or nothing. Every operation
// takes the object's lock once it is shared between threads.
#ifndef KIV_KIVTCPCLIENT_H
#define KIV_KIVTCPCLIENT_H

#include <KivObject.h>

class KivString;
class KivTCPStream;

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPClient_CLASS \
  (KivTCPClient, KivObject, KivRTCPClient, KivRObject, kivClassTCPClient, SAFE)
#define KivTCPClient_BRIDGES(X, C)                                           \
  X(C, void, setPort, (long port), (port))                                   \
  X(C, void, setIPAddress, (KivString const &address), (address))            \
  X(C, void, setTCPStreamType, (long classID), (classID))                    \
  X(C, KivTCPStream, openStream,                                             \
    (long type, KivString const &host, long port, long wait, long timeout),  \
    (type, host, port, wait, timeout))                                       \
  X(C, KivTCPStream, openStream, (long wait, long timeout), (wait, timeout)) \
  X(C, void, setSSL, (), ())

class KIV_API KivTCPClient : public KivObject {
  KIV_HANDLE_CLASS(KivTCPClient)
};

KIV_BRIDGE_DECLARE(KivTCPClient)

#endif
