// KivXPointer: a path of element names joined by "." (A.B.C), kept as a
// string. A path with content is a string put behind a KivXPointer handle
// (the handle made from a KivString shares its string); every string
// operation works on it, and it equals a string of the same text. The
// factory's object (and createAnother) is the empty path: length 0. No
// escaping exists: a name that contains "." cannot be addressed. Like a
// string, a path never changes and is shared between threads freely.
#ifndef KIV_KIVXPOINTER_H
#define KIV_KIVXPOINTER_H

#include <KivString.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivXPointer_CLASS \
  (KivXPointer, KivString, KivRXPointer, KivRString, kivClassXPointer, PLAIN)
#define KivXPointer_BRIDGES(X, C)

class KIV_API KivXPointer : public KivString {
  KIV_HANDLE_CLASS(KivXPointer)
};

KIV_BRIDGE_DECLARE(KivXPointer)

#endif
