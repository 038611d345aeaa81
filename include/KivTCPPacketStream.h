// KivTCPPacketStream: the message carrier over TCP, and the default stream
// type of TCP clients.
//
// What is written is cut into packets of at most 32,767 bytes, each behind
// an 8-byte header (packet type 1, then the payload length, both 32-bit
// little-endian); a packet shorter than 32,767 bytes, an empty one
// included, ends the message. write sends a packet each time 32,767 bytes
// have gathered; flush sends the rest and ends the message (a flush with
// nothing written sends an empty message); close flushes first. A packet
// goes out in one send.
//
// read delivers the bytes of one message: length bytes per call unless the
// message ends first; once it ended, read answers -1 without touching the
// connection until the next write starts the answer. read of 0 answers 0.
// A time-out or the peer's close before a message's first header answers -1
// (a peer's close also closes the stream; after a time-out a later read
// waits again). A header announcing more than 32,767 bytes, or a packet cut
// by the peer's close or a time-out (the message's next header included),
// closes the stream and answers -1.
//
// The stream is half-duplex: a write after received bytes starts a new
// outgoing message at its own first byte; a flush (or close) while the
// stream holds received bytes sends an empty packet, never those bytes.
// It always uses its own connection: a record lent with setClient is not
// used for its transfers. A failed send closes the stream.
//
// The null object answers 0, -1 or nothing. Every operation takes the
// object's lock once it is shared between threads.
#ifndef KIV_KIVTCPPACKETSTREAM_H
#define KIV_KIVTCPPACKETSTREAM_H

#include <KivTCPStream.h>

class KivString;

// The header of one packet as a plain record (the wire form is written and
// read byte by byte, little-endian).
class KIV_API KivIOPacketHeader {
 public:
  KivIOPacketHeader() : size(0), packetType(0) {}
  KivIOPacketHeader(long packetSize, long type) : size(packetSize), packetType(type) {}
  KivIOPacketHeader(KivIOPacketHeader const &other) = default;
  KivIOPacketHeader &operator=(KivIOPacketHeader const &other) {
    size = other.size;
    packetType = other.packetType;
    return *this;
  }

  long getSize() const { return size; }
  void setSize(long value) { size = value; }
  long getPacketType() const { return packetType; }
  void setPacketType(long value) { packetType = value; }

  long size;
  long packetType;
};

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPPacketStream_CLASS                                                                  \
  (KivTCPPacketStream, KivTCPStream, KivRTCPPacketStream, KivRTCPStream, kivClassTCPPacketStream, \
   SAFE)
#define KivTCPPacketStream_BRIDGES(X, C)                                                     \
  X(C, void, close, (), ())                                                                  \
  X(C, long, flush, (), ())                                                                  \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))  \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count)) \
  X(C, void, write, (signed char byte), (byte))                                              \
  X(C, void, write, (long value), (value))                                                   \
  X(C, void, write, (unsigned short value), (value))                                         \
  X(C, void, write, (KivString const &text), (text))

class KIV_API KivTCPPacketStream : public KivTCPStream {
  KIV_HANDLE_CLASS(KivTCPPacketStream)
};

KIV_BRIDGE_DECLARE(KivTCPPacketStream)

#endif
