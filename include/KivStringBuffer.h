// KivStringBuffer: a mutable string of 16-bit code units.
//
// Text is appended, inserted and edited in place and turned into a KivString
// at the end (toString copies: later changes do not reach that string).
// Appends grow the storage by doubling. Once a second thread has used the
// buffer, every call runs under the buffer's own lock; a chain of calls is
// not atomic as a whole. Out-of-range arguments do nothing (charAt answers
// 0xFFFF); an append or insert that would pass 2^31 - 1 units, or whose
// storage cannot be allocated, leaves the buffer unchanged.
//
// Overloads to mind: append ('a') picks append (int) and appends the text
// "97"; append ((unsigned short) 'a') appends the character.
#ifndef KIV_KIVSTRINGBUFFER_H
#define KIV_KIVSTRINGBUFFER_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivStringBuffer_CLASS \
  (KivStringBuffer, KivObject, KivRStringBuffer, KivRObject, kivClassStringBuffer, SAFE)
#define KivStringBuffer_BRIDGES(X, C)                                                    \
  X(C, KivStringBuffer, append, (KivString const &text), (text))                         \
  X(C, KivStringBuffer, append, (long v), (v))                                           \
  X(C, KivStringBuffer, append, (unsigned short *text, long offset, long count),         \
    (text, offset, count))                                                               \
  X(C, KivStringBuffer, append, (unsigned short *text), (text))                          \
  X(C, KivStringBuffer, append, (signed char *text, long offset, long count),            \
    (text, offset, count))                                                               \
  X(C, KivStringBuffer, append, (signed char *text), (text))                             \
  X(C, KivStringBuffer, append, (unsigned short c), (c))                                 \
  X(C, KivStringBuffer, append, (int v), (v))                                            \
  X(C, long, capacity, (), ())                                                           \
  X(C, unsigned short, charAt, (long index), (index))                                    \
  X(C, void, ensureCapacity, (long n), (n))                                              \
  X(C, void, getChars, (long srcBegin, long srcEnd, unsigned short *dst, long dstBegin), \
    (srcBegin, srcEnd, dst, dstBegin))                                                   \
  X(C, KivStringBuffer, insert, (long offset, KivString const &text), (offset, text))    \
  X(C, KivStringBuffer, insert, (long offset, long v), (offset, v))                      \
  X(C, KivStringBuffer, insert, (long offset, unsigned short *text), (offset, text))     \
  X(C, KivStringBuffer, insert, (long offset, unsigned short c), (offset, c))            \
  X(C, KivStringBuffer, insert, (long offset, int v), (offset, v))                       \
  X(C, long, length, (), ())                                                             \
  X(C, KivStringBuffer, reverse, (), ())                                                 \
  X(C, void, setCharAt, (long index, unsigned short c), (index, c))                      \
  X(C, void, setLength, (long n), (n))

// append and insert (each answers a handle on this same buffer):
//   append (KivString): the string's units; nothing for the null object.
//   append (long v): the decimal text of the 32-bit value.
//   append (int v): the unsigned decimal text of v (-1 appends 4294967295).
//   append (unsigned short c): the unit c; the unit 0 appends nothing.
//   append (signed char *text, offset, count): count bytes from offset,
//     widened, NUL bytes included; nothing for a null text or count < 1.
//   append (text) and append (unsigned short *, offset, count): the
//     KivString of the same arguments (count -1 runs to the NUL).
//   insert (offset, ...): before the unit at offset (a negative offset
//     counts as 0, offset = length appends, offset > length does nothing);
//     insert (offset, int v) inserts "1" when v is 1 and "0" otherwise.
// capacity answers the length (the units in use). ensureCapacity (n) makes
// room for at least n units (and 2 x length + 2) without changing the text.
// setLength (n) cuts the text or pads it with units 0; n < 1 empties the
// buffer. setCharAt (length, c) appends c. toString of an empty buffer is
// the null object.

class KIV_API KivStringBuffer : public KivObject {
  KIV_HANDLE_CLASS(KivStringBuffer)

 public:
  // A new buffer holding the text (as the KivString of the same arguments
  // holds it): a null or empty text gives an empty buffer, not the null
  // object.
  KivStringBuffer(signed char *text);
  KivStringBuffer(char const *text);
  KivStringBuffer(unsigned short *text);
  KivStringBuffer(signed char *text, long offset, long count);
  KivStringBuffer(char const *text, long offset, long count);
  KivStringBuffer(unsigned short *text, long offset, long count);
};

KIV_BRIDGE_DECLARE(KivStringBuffer)

#endif
