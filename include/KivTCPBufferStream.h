// KivTCPBufferStream: plain bytes over a TCP connection, without framing,
// through buffers of 32,767 bytes, with text lines.
//
// Reads are served from an input buffer, refilled by one receive when it
// runs out; read meets the stream read contract (KivIOStream.h): length
// bytes unless the peer closes or a wait runs out. A read below 1 byte
// answers -1 without receiving.
//
// readLine answers the next line without its end: LF, CR or CR LF ends a
// line (an LF directly after a CR, also in the next receive or seen by the
// next read, belongs to that CR); one character per byte; an empty line is
// a zero-length string. The last line needs no end; once the data ends
// with nothing taken for a line, readLine answers an empty handle. A line
// that reaches 1,048,576 bytes without an end closes the stream and answers
// an empty handle.
//
// Writes gather in an output buffer of their own (unread input is kept):
// each 32,767 bytes gathered go out at once, the rest on flush, close, read
// or readLine. flush sends only output and answers the bytes handed over.
// A failed send closes the stream. close flushes, then closes.
//
// The null object answers 0, -1, an empty handle or nothing. Every
// operation takes the object's lock once it is shared between threads.
#ifndef KIV_KIVTCPBUFFERSTREAM_H
#define KIV_KIVTCPBUFFERSTREAM_H

#include <KivTCPStream.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPBufferStream_CLASS                                                                  \
  (KivTCPBufferStream, KivTCPStream, KivRTCPBufferStream, KivRTCPStream, kivClassTCPBufferStream, \
   SAFE)
#define KivTCPBufferStream_BRIDGES(X, C)                                                     \
  X(C, void, close, (), ())                                                                  \
  X(C, long, flush, (), ())                                                                  \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))  \
  X(C, KivString, readLine, (), ())                                                          \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count)) \
  X(C, void, write, (signed char byte), (byte))                                              \
  X(C, void, write, (unsigned short value), (value))                                         \
  X(C, void, write, (long value), (value))                                                   \
  X(C, void, write, (KivString const &text), (text))

class KIV_API KivTCPBufferStream : public KivTCPStream {
  KIV_HANDLE_CLASS(KivTCPBufferStream)
};

KIV_BRIDGE_DECLARE(KivTCPBufferStream)

#endif
