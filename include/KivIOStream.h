// KivIOStream: the handle of a byte stream, the base of every stream class.
// A stream is itself an element (its XML content is the Base64 text of its
// bytes), so it travels inside events and trees.
//
// The base implements every operation on five primitives (close, the byte
// read, the byte write, flush, length), and those delegate to the object's
// outer handle. A caller's class derived from this handle, made with the
// aggregation constructor and kivClassIOStream, overrides the five
// primitives (all of them: a primitive that reaches the base again on the
// same thread answers its inert result and logs a line) and gets every other
// operation. A base stream without an outer handle is inert: read and
// length answer -1, flush 0, close and write do nothing.
//
// The read contract. read (buffer, offset, count) stores up to count bytes
// at buffer + offset (never at a stream position named by the offset) and
// answers how many. It delivers count bytes unless the data, or the current
// message, ends first; at the end it answers -1 and delivers nothing. It
// answers 0 only for a count of 0, or for a source that holds nothing now.
// A short read is taken as the end of a parse's input. Every stream class
// meets the contract; the base passes the outer handle's answer on
// unchanged, so a caller's stream must meet it itself.
//
// Typed values are little-endian: write (long) writes the low 4 bytes,
// write (unsigned short) 2, readInt answers the sign-extended 32-bit value,
// readChar 2 bytes; typed reads leave missing bytes 0 (they cannot tell the
// end from zero bytes). write (KivString) writes each unit's low 8 bits, no
// terminator (a zero-length string makes one write of 0 bytes; the null
// object writes nothing); writeLine adds CR LF (nothing at all for the null
// object). A char or int argument to write is ambiguous and does not
// compile: write one byte with write ((signed char) c).
//
// readString answers every remaining byte (widened to one unit each); it
// and into stop at a read answering -1 or 0. readLine answers an empty
// handle in the base (the blob and the file read lines: LF, CR LF or a lone
// CR ends one, the line end is dropped, an empty line is a zero-length
// string, the end an empty handle).
//
// into (source, count, base64) pours the source into this stream: reads of
// at most 4,095 bytes until count bytes (its low 31 bits: -1 is everything),
// the end, or an error on the calling thread's error stack (tested before
// the first read and after each one); with base64 1 the bytes are written as
// one Base64 text, padded only at its end. It answers the bytes read. With
// a read stream set (else a write stream), that stream takes the whole call.
// getReadStream falls back to the write stream; setting this stream, or one
// whose read and write streams lead back to it, is ignored; an empty handle
// clears the field.
//
// Printing a stream element consumes and closes its source: close a blob
// before handing it on, or it prints empty.
//
// The null object answers 0, an empty string or an empty handle. Every
// operation takes the object's lock once it is shared between threads.
#ifndef KIV_KIVIOSTREAM_H
#define KIV_KIVIOSTREAM_H

#include <KivDOMElement.h>

class KivIOStreamSniffer;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivIOStream_CLASS \
  (KivIOStream, KivDOMElement, KivRIOStream, KivRDOMElement, kivClassIOStream, SAFE)
#define KivIOStream_BRIDGES(X, C)                                                            \
  X(C, void, close, (), ())                                                                  \
  X(C, signed char, readByte, (), ())                                                        \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))  \
  X(C, unsigned short, readChar, (), ())                                                     \
  X(C, long, readInt, (), ())                                                                \
  X(C, KivString, readString, (), ())                                                        \
  X(C, KivString, readLine, (), ())                                                          \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count)) \
  X(C, void, write, (signed char byte), (byte))                                              \
  X(C, void, write, (unsigned short value), (value))                                         \
  X(C, void, write, (long value), (value))                                                   \
  X(C, void, write, (KivString const &text), (text))                                         \
  X(C, void, writeLine, (KivString const &text), (text))                                     \
  X(C, void, setSniffer, (KivIOStreamSniffer * sniffer), (sniffer))                          \
  X(C, long, flush, (), ())                                                                  \
  X(C, long, into, (KivIOStream & source, long count, int base64), (source, count, base64))  \
  X(C, long, into, (KivIOStream & source, long count), (source, count))                      \
  X(C, long, into, (KivIOStream & source), (source))                                         \
  X(C, long, length, (), ())                                                                 \
  X(C, void, setReadStream, (KivIOStream & stream), (stream))                                \
  X(C, KivIOStream, getReadStream, (), ())                                                   \
  X(C, void, setWriteStream, (KivIOStream & stream), (stream))                               \
  X(C, KivIOStream, getWriteStream, (), ())                                                  \
  X(C, void, reset, (), ())

class KIV_API KivIOStream : public KivDOMElement {
  KIV_HANDLE_CLASS(KivIOStream)
};

KIV_BRIDGE_DECLARE(KivIOStream)

#endif
