// KivString: the handle of an immutable string of 16-bit code units.
//
// A string never changes once built, so handles share it freely between
// threads without a lock. Every operation that yields text builds a new
// string, or answers this very string when the result would be identical
// (toString, substring (0, length), trim and replace without a change,
// concat of an empty or null string).
//
// The null object (KivString ()) is not the empty string: KivString ("") and
// KivString ((char *) 0) are real strings of length 0. On the null object
// every method answers 0, false, the unit 0 or an empty handle.
//
// 8-bit text is widened byte by byte (0xE9 becomes the unit 0x00E9); units are
// turned back into bytes by keeping their low 8 bits. Indexes count units from
// 0; the ranges that constructors and copies take lie within the caller's
// text (the caller's limit).
#ifndef KIV_KIVSTRING_H
#define KIV_KIVSTRING_H

#include <KivObject.h>

class KivRString;
class KivByteArray;

// (handle, handle base, real class, real base, class ID, shape)
#define KivString_CLASS (KivString, KivObject, KivRString, KivRObject, kivClassString, PLAIN)
// equals (KivObject const &) is re-listed last beside the string overload,
// which would hide it.
#define KivString_BRIDGES(X, C)                                                                    \
  X(C, unsigned short, charAt, (long index), (index))                                              \
  KIV_REAL_ONLY_LINE(X, virtual int compareTo(signed char *text);)                                 \
  KIV_REAL_ONLY_LINE(X, virtual int compareTo(KivRString const &other);)                           \
  X(C, int, compareTo, (KivString const &other), (other))                                          \
  X(C, KivString, concat, (KivString const &other), (other))                                       \
  KIV_OPERATOR_LINE(X, C, KivString, KivString, operator+, operatorPlus, (KivString const &other), \
                    (other))                                                                       \
  X(C, int, equalsIgnoreCase, (KivString const &other), (other))                                   \
  X(C, KivByteArray, getBytes, (KivString const &encoding), (encoding))                            \
  X(C, void, getBytes, (long srcBegin, long srcEnd, signed char *dst, long dstBegin),              \
    (srcBegin, srcEnd, dst, dstBegin))                                                             \
  X(C, KivByteArray, getBytes, (), ())                                                             \
  X(C, void, getChars, (long srcBegin, long srcEnd, unsigned short *dst, long dstBegin),           \
    (srcBegin, srcEnd, dst, dstBegin))                                                             \
  X(C, long, hashCode, (), ())                                                                     \
  X(C, long, indexOf, (KivString const &other, long from), (other, from))                          \
  X(C, long, indexOf, (KivString const &other), (other))                                           \
  X(C, long, indexOf, (unsigned short unit, long from), (unit, from))                              \
  X(C, long, indexOf, (unsigned short unit), (unit))                                               \
  X(C, long, lastIndexOf, (KivString const &other, long from), (other, from))                      \
  X(C, long, lastIndexOf, (KivString const &other), (other))                                       \
  X(C, long, lastIndexOf, (unsigned short unit, long from), (unit, from))                          \
  X(C, long, lastIndexOf, (unsigned short unit), (unit))                                           \
  X(C, long, length, (), ())                                                                       \
  X(C, int, regionMatches, (long toffset, KivString const &other, long ooffset, long len),         \
    (toffset, other, ooffset, len))                                                                \
  X(C, int, regionMatches,                                                                         \
    (int ignoreCase, long toffset, KivString const &other, long ooffset, long len),                \
    (ignoreCase, toffset, other, ooffset, len))                                                    \
  X(C, KivString, replace, (unsigned short oldUnit, unsigned short newUnit), (oldUnit, newUnit))   \
  X(C, int, startsWith, (KivString const &prefix, long offset), (prefix, offset))                  \
  X(C, int, startsWith, (KivString const &prefix), (prefix))                                       \
  X(C, KivString, substring, (long begin, long end), (begin, end))                                 \
  X(C, KivString, substring, (long begin), (begin))                                                \
  X(C, unsigned short *, toCharArray, (), ())                                                      \
  X(C, KivString, toLowerCase, (KivString const &locale), (locale))                                \
  X(C, KivString, toLowerCase, (), ())                                                             \
  X(C, KivString, toUpperCase, (KivString const &locale), (locale))                                \
  X(C, KivString, toUpperCase, (), ())                                                             \
  X(C, KivString, trim, (), ())                                                                    \
  X(C, int, endsWith, (KivString const &suffix), (suffix))                                         \
  X(C, int, equals, (KivString const &other), (other))                                             \
  X(C, int, equals, (KivObject const &other), (other))

class KIV_API KivString : public KivObject {
  KIV_HANDLE_CLASS(KivString)

 public:
  // New strings from text. A null text, a text whose first unit is 0 and a
  // count below 1 give an empty string (length 0), never the null object.
  // A count of -1 runs to the terminating 0; a negative offset counts as 0.
  // When the string cannot be allocated the handle is the null object.
  KivString(char const *text);
  KivString(signed char *text);
  KivString(char const *text, long offset, long count);
  KivString(signed char *text, long offset, long count);
  KivString(unsigned short *text);
  KivString(unsigned short *text, long offset, long count);

  // Text of values (8-bit text widened).
  // The one unit c; the empty string for 0.
  static KivString valueOf(unsigned short c);
  // Decimal text of the 32-bit value.
  static KivString valueOf(long v);
  // "1" when b is nonzero, else "0".
  static KivString valueOf(int b);
  // Scientific notation, 7 digits after the point ("1.0000000e+00").
  static KivString valueOf(float f);
  // Scientific notation, 17 digits after the point.
  static KivString valueOf(double d);
  static KivString valueOf(long long v);
  // Digits in a radix of 2 to 36 (any other radix counts as 10), upper-case
  // letters: radix 8 takes the prefix "0", radix 16 the prefix "0x", radix
  // 10 a minus sign for a negative value. A negative value in another radix
  // gives the digits of its 64-bit two's complement ((long) -1 in radix 16 is
  // "0xFFFFFFFFFFFFFFFF"). The long form takes the 32-bit value.
  static KivString valueOf(long v, long radix);
  static KivString valueOf(long long v, long radix);
};

KIV_BRIDGE_DECLARE(KivString)

#endif
