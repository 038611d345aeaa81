// KivTCPStream: the raw TCP stream, one TCP connection seen as a stream,
// unbuffered; the base of the packet and the buffered TCP streams.
//
// A stream is made closed. A TCP client (KivTCPClient::openStream) or a
// server's accept opens it; close, a peer that closed or reset the
// connection, and a failed send close it again. Every receive and every
// send waits at most the connection's time-out (seconds, -1 no limit).
//
// read (buffer, offset, length) meets the stream read contract
// (KivIOStream.h): it receives until length bytes came, the peer closed the
// connection, or a wait ran out, and answers the bytes received or -1 for
// none. A length below 1 answers -1 (logged). A peer's close closes the
// stream; a time-out leaves it open, and the next read waits again. write
// sends the whole range (typed values little-endian); when a send fails the
// stream is closed and later writes send nothing. On a stream that is not
// open, read answers -1, write sends nothing and peek answers 0, silently.
//
// peek (wait, mode) answers 0 when the connection is ready to read (mode
// nonzero) or to write (mode 0) within wait seconds, else the native wait's
// code. setSniffer installs an observer (the caller keeps it alive) that
// sees every buffer received, after it came, and every buffer sent, before
// it leaves. getClient answers the native connection record in use;
// setClient lends another record (the stream counts as open while it holds
// it, never closes it, and cannot be opened on its own meanwhile); setClient
// (null) takes it back. setReaderInterrupt marks the reader pool's wake-up
// connection for good.
//
// SSL is not built: a stream marked with setSSL connects nothing and logs
// an error. Failures are logged, never pushed on the error stack.
//
// Printing a TCP stream element writes its tags only: its connection is
// never read for it. Copies (cloneNode, an event's asynchronous copy) are
// unconnected streams.
//
// The null object answers 0, -1 or nothing. Every operation takes the
// object's lock once it is shared between threads: one call at a time per
// stream.
#ifndef KIV_KIVTCPSTREAM_H
#define KIV_KIVTCPSTREAM_H

#include <KivIOStream.h>

class KivString;
struct _KIV_TCP_CONNBLK;

// (handle, handle base, real class, real base, class ID, shape)
#define KivTCPStream_CLASS \
  (KivTCPStream, KivIOStream, KivRTCPStream, KivRIOStream, kivClassTCPStream, SAFE)
// The stream operations it implements come first, routed to its own
// bridges; write (unsigned short) and write (KivString) are the stream's,
// re-listed after its own lines.
#define KivTCPStream_BRIDGES(X, C)                                                             \
  X(C, void, close, (), ())                                                                    \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))    \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count))   \
  X(C, void, write, (signed char byte), (byte))                                                \
  X(C, void, write, (long value), (value))                                                     \
  X(C, long, peek, (long wait, int mode), (wait, mode))                                        \
  X(C, void *, getClient, (), ())                                                              \
  X(C, void, setReaderInterrupt, (), ())                                                       \
  X(C, int, isReaderInterrupt, (), ())                                                         \
  X(C, void, setClient, (void *block), (block))                                                \
  X(C, void, setSSL, (), ())                                                                   \
  KIV_REAL_ONLY_LINE(X, virtual int openClient(void *kernel, KivString const &host, long port, \
                                               long wait, long timeout);)                      \
  KIV_REAL_ONLY_LINE(                                                                          \
      X, virtual int openServer(_KIV_TCP_CONNBLK &listening, long wait, long timeout);)        \
  X(C, void, write, (unsigned short value), (value))                                           \
  X(C, void, write, (KivString const &text), (text))

class KIV_API KivTCPStream : public KivIOStream {
  KIV_HANDLE_CLASS(KivTCPStream)
};

KIV_BRIDGE_DECLARE(KivTCPStream)

#endif
