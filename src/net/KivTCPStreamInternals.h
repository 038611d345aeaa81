// What the TCP stream classes share inside the library: the start-up
// registration and the seam that opens a stream on a socket made elsewhere.
#ifndef KIV_NET_KIVTCPSTREAMINTERNALS_H
#define KIV_NET_KIVTCPSTREAMINTERNALS_H

#include <KivAPI.h>

class KivTCPStream;

// Registers the prototypes of the TCP client and the raw, packet and
// buffered TCP streams with the factory, each local for "dt" (built from XML
// only by a trusted parse). Start-up calls it once, after the stream
// classes.
KIV_INTERNAL void kivTcpClassesRegister();

// Opens the stream (a raw, packet or buffered TCP stream, closed or open:
// an open one is closed first) on a connected stream socket, which it owns
// from then on, with a receive and send time-out in seconds. Answers 0, or
// a native code (not a TCP stream, a stream on a lent record, no context)
// and leaves the socket to the caller.
KIV_INTERNAL long kivTcpStreamAttachSocket(KivTCPStream &stream, int socket, long timeout);

// The state of a packet stream between reads: kivTcpPacketOpen while it is
// open, with kivTcpPacketEnded once the message being read ended by its
// short packet (a read then answers -1 until the next write). 0 for a
// closed stream and for anything that is not a packet stream.
enum : long { kivTcpPacketOpen = 1, kivTcpPacketEnded = 2 };
KIV_INTERNAL long kivTcpPacketStreamState(KivTCPStream const &stream);
// Closes a packet stream's connection without sending what close's flush
// would (nothing for another stream).
KIV_INTERNAL void kivTcpPacketStreamCut(KivTCPStream const &stream);

#endif
