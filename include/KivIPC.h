// KivIPC: a stream over an in-process channel ("Ipc"): one thread writes
// values into it and another reads them out, without a socket and without
// waiting for the reader. Every worker, reader and listener holds one.
//
// The channel is made by the first write (a byte queue of 1,024 bytes) and
// opened by the first read or isEmpty; both sides use the same object. It
// keeps no message bounds: readers read values of the size that writers
// wrote (one write (long) against one readInt). Nothing written is lost:
// bytes that do not fit in the channel wait in the stream's own overflow,
// behind the channel's, and are read after them.
//
// read (buffer, offset, length) delivers what the stream holds, up to
// length bytes, and answers the count: 0 when it holds nothing (never -1).
// isEmpty answers 1 when nothing is there to read, else 0. close does
// nothing; the channel goes with the object. flush and length are the
// stream's (0 and -1). Failures of the channel are logged through
// KivProcess::logError (level 1), never pushed on the error stack; an empty
// channel logs nothing.
//
// The null object answers 0 (isEmpty too) or nothing. Every operation
// takes the object's lock: a writer thread and a reader thread may share
// one stream.
#ifndef KIV_KIVIPC_H
#define KIV_KIVIPC_H

#include <KivIOStream.h>

class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivIPC_CLASS (KivIPC, KivIOStream, KivRIPC, KivRIOStream, kivClassIPC, SAFE)
#define KivIPC_BRIDGES(X, C)                                                                 \
  X(C, void, close, (), ())                                                                  \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))  \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count)) \
  X(C, void, write, (signed char byte), (byte))                                              \
  X(C, void, write, (unsigned short value), (value))                                         \
  X(C, void, write, (long value), (value))                                                   \
  X(C, void, write, (KivString const &text), (text))                                         \
  X(C, int, isEmpty, (), ())

class KIV_API KivIPC : public KivIOStream {
  KIV_HANDLE_CLASS(KivIPC)
};

KIV_BRIDGE_DECLARE(KivIPC)

#endif
