// KivBinary: a memory blob, a growable byte buffer with one position shared
// by reading and writing; the general carrier of bytes (an event's input and
// output streams, Base64 text inside XML).
//
// Use: the producer writes, someone calls close (which rewinds and keeps the
// bytes), the consumer reads from the start. The first write after
// construction or close empties the blob; later writes go at the position
// (overwriting after a close and a readByte) and the length becomes
// max(length, position + count). A write that would pass 2^31 - 2 bytes, or
// whose buffer cannot grow, is dropped whole; a negative count or offset
// writes nothing. read of 0 bytes and read at the end answer -1; readByte at
// the end answers -1 and leaves the position at the length. read never
// marks the blob in use, readByte does (a write then no longer empties it).
//
// read, readByte, readLine, length and close go to a set read stream (else
// write stream); the byte write never does. flush is 0.
//
// cloneNode gives a closed blob holding every byte (0 ... length - 1) and
// leaves this blob as it was. Printing a blob consumes and closes it: close
// a blob before handing it on, or it prints empty.
//
// The null object answers 0, an empty string or an empty handle. Every
// operation takes the object's lock once it is shared between threads.
#ifndef KIV_KIVBINARY_H
#define KIV_KIVBINARY_H

#include <KivIOStream.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivBinary_CLASS (KivBinary, KivIOStream, KivRBinary, KivRIOStream, kivClassBinary, SAFE)
// readLine is the stream's, routed to this class's bridge. readBytes (count)
// moves the position by count (kept within 0 ... length) and answers the
// buffer's first byte (null before the first write); the pointer holds only
// until the next write. resetStream (n >= 0) empties the blob.
#define KivBinary_BRIDGES(X, C)                                      \
  X(C, KivString, readLine, (), ())                                  \
  KIV_REAL_ONLY_LINE(X, virtual signed char *readBytes(long count);) \
  KIV_REAL_ONLY_LINE(X, virtual void resetStream(long value);)

class KIV_API KivBinary : public KivIOStream {
  KIV_HANDLE_CLASS(KivBinary)
};

KIV_BRIDGE_DECLARE(KivBinary)

#endif
