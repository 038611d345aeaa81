// KivString: the handle of an immutable string of 16-bit code units.
#include <KivObject.h>

#ifndef KIV_KIVSTRING_H
#define KIV_KIVSTRING_H

// (handle, handle base, real class, real base, class ID, shape)
#define KivString_CLASS (KivString, KivObject, KivRString, KivRObject, 0x4002C, PLAIN)
#define KivString_BRIDGES(X, C)

class KIV_API KivString : public KivObject {
  KIV_HANDLE_CLASS(KivString)
};

KIV_BRIDGE_DECLARE(KivString)

#endif
