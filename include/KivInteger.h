// KivInteger: a boxed signed 32-bit integer.
#ifndef KIV_KIVINTEGER_H
#define KIV_KIVINTEGER_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivInteger_CLASS (KivInteger, KivObject, KivRInteger, KivRObject, kivClassInteger, SAFE)
#define KivInteger_BRIDGES(X, C) \
  X(C, long, intValue, (), ())   \
  X(C, void, set, (long v), (v))

class KIV_API KivInteger : public KivObject {
  KIV_HANDLE_CLASS(KivInteger)

 public:
  // -2147483648 and 2147483647.
  static long MIN_INT_VALUE();
  static long MAX_INT_VALUE();

  // A new integer read from decimal text: leading white space, one optional
  // '+' or '-', then digits up to the first other character, read from the
  // first 20 characters; the value wraps to 32 bits. 0 for a text that does
  // not start with a number, an empty string or the null object.
  static KivInteger valueOf(KivString const &text);
  // A new integer read in a radix: an optional leading '-', then digits of
  // the radix up to the first character that is none (the value so far is
  // kept); 0 when the first character is no digit. Wraps to 32 bits.
  static KivInteger valueOf(KivString const &text, long radix);
};

KIV_BRIDGE_DECLARE(KivInteger)

#endif
