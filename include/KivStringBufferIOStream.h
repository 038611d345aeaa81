// KivStringBufferIOStream: a stream over a growable text of 16-bit units,
// written through the stream interface and taken back whole with toString.
//
// Byte writes append each byte as one unit (zero-extended), write (KivString)
// appends its units unchanged; writes always append, whatever the read
// position. A negative count or offset, or a write past 2^31 - 1 units or
// whose buffer cannot grow, leaves the text as it was. read and readByte
// answer the low bytes of the units from the read position (-1 at the end).
// toString answers every unit (an empty handle when none is stored) without
// moving the position. The first access after construction or close starts
// reading at unit 0; close and reset keep the text (reset only rewinds).
// available answers the units left to read. length is -1, flush 0 and
// readLine an empty handle.
//
// The null object answers 0, an empty string or an empty handle. Every
// operation takes the object's lock once it is shared between threads.
#ifndef KIV_KIVSTRINGBUFFERIOSTREAM_H
#define KIV_KIVSTRINGBUFFERIOSTREAM_H

#include <KivIOStream.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivStringBufferIOStream_CLASS                                            \
  (KivStringBufferIOStream, KivIOStream, KivRStringBufferIOStream, KivRIOStream, \
   kivClassStringBufferIOStream, SAFE)
// The stream and object operations it implements are routed to its own
// bridges (listed after available, in the stream's order).
#define KivStringBufferIOStream_BRIDGES(X, C)                                                \
  X(C, long, available, (), ())                                                              \
  KIV_REAL_ONLY_LINE(X, virtual int ensureStreamIsOpen();)                                   \
  X(C, void, close, (), ())                                                                  \
  X(C, signed char, readByte, (), ())                                                        \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))  \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count)) \
  X(C, void, write, (signed char byte), (byte))                                              \
  X(C, void, write, (unsigned short value), (value))                                         \
  X(C, void, write, (long value), (value))                                                   \
  X(C, void, write, (KivString const &text), (text))                                         \
  X(C, void, reset, (), ())                                                                  \
  X(C, KivString, toString, (), ())

class KIV_API KivStringBufferIOStream : public KivIOStream {
  KIV_HANDLE_CLASS(KivStringBufferIOStream)
};

KIV_BRIDGE_DECLARE(KivStringBufferIOStream)

#endif
