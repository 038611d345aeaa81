// KivRByteArray: the real object of a KivByteArray, owner of its bytes.
#ifndef KIV_TEXT_KIVRBYTEARRAY_H
#define KIV_TEXT_KIVRBYTEARRAY_H

#include <KivByteArray.h>

class KivRByteArray : public KivRObject {
  KIV_REAL_CLASS(KivByteArray)

 public:
  KivRByteArray() : _bytes(nullptr) {}
  // Takes ownership of bytes (a kivAlloc block, or null).
  explicit KivRByteArray(signed char *bytes) : _bytes(bytes) {}
  // Frees the bytes.
  ~KivRByteArray() override;

  KivObject createAnother() override;
  // Never equal to anything.
  int equals(KivObject const &other) override;

 private:
  signed char *_bytes;
};

#endif
