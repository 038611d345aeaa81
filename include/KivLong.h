// KivLong: a boxed signed 64-bit integer.
#ifndef KIV_KIVLONG_H
#define KIV_KIVLONG_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivLong_CLASS (KivLong, KivObject, KivRLong, KivRObject, kivClassLong, SAFE)
#define KivLong_BRIDGES(X, C)        \
  X(C, long long, longValue, (), ()) \
  X(C, void, set, (long long v), (v))

class KIV_API KivLong : public KivObject {
  KIV_HANDLE_CLASS(KivLong)

 public:
  // A new long read from text, character by character: digits accumulate
  // (wrapping at 64 bits), a '-' anywhere makes the result negative, a '0'
  // followed by 'x' or 'X' switches to hexadecimal (then a-f and A-F count
  // as 10 to 15), and any other character ends the reading. 0 for an empty
  // string or the null object.
  static KivLong valueOf(KivString const &text);
};

KIV_BRIDGE_DECLARE(KivLong)

#endif
