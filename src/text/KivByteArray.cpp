// Byte arrays.
#include <KivString.h>

#include "text/KivRByteArray.h"

KivRByteArray::~KivRByteArray() { KivObject::free(_bytes); }

KivObject KivRByteArray::createAnother() { return KivObject(new KivRByteArray()); }

int KivRByteArray::equals(KivObject const &) { return 0; }

KivRByteArray::operator char *() { return reinterpret_cast<char *>(_bytes); }
KivRByteArray::operator signed char *() { return _bytes; }
KivRByteArray::operator unsigned char *() { return reinterpret_cast<unsigned char *>(_bytes); }

namespace {
KivBridgeToObject *owning(signed char *bytes) {
  KivRByteArray *object = new KivRByteArray(bytes);
  if (object == nullptr) KivObject::free(bytes);
  return object;
}
}  // namespace

KivByteArray::KivByteArray(signed char *bytes) : KivByteArray(owning(bytes)) {}
KivByteArray::KivByteArray(char *bytes)
    : KivByteArray(owning(reinterpret_cast<signed char *>(bytes))) {}

KIV_BRIDGE_DEFINE(KivByteArray)
