// KivByteArray: a boxed NUL-terminated 8-bit byte string that the object owns.
#ifndef KIV_KIVBYTEARRAY_H
#define KIV_KIVBYTEARRAY_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivByteArray_CLASS \
  (KivByteArray, KivObject, KivRByteArray, KivRObject, kivClassByteArray, SAFE)
#define KivByteArray_BRIDGES(X, C)                                                                \
  KIV_OPERATOR_LINE(X, C, char *, , operator char *, operatorCharPtr, (), ())                     \
  KIV_OPERATOR_LINE(X, C, signed char *, , operator signed char *, operatorSignedCharPtr, (), ()) \
  KIV_OPERATOR_LINE(X, C, unsigned char *, , operator unsigned char *, operatorUnsignedCharPtr,   \
                    (), ())

class KIV_API KivByteArray : public KivObject {
  KIV_HANDLE_CLASS(KivByteArray)

 public:
  // A new byte array that takes ownership of bytes (a block of kivAlloc, or
  // null): the object frees it when the last handle goes. This handle is
  // its only holder. The null object when the object cannot be allocated
  // (the bytes are freed then).
  explicit KivByteArray(signed char *bytes);
  explicit KivByteArray(char *bytes);
};

KIV_BRIDGE_DECLARE(KivByteArray)

#endif
