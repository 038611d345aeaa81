// Object tokens over the owned tokens of the token table.
#include "core/KivObjectToken.h"

#include "core/KivObjectInternals.h"
#include "core/KivRecordToken.h"

namespace {

// Under the table's lock: the object cannot finish forgetting its token.
bool takeObject(void *owner) {
  return KivObjectInternals::tryAddRef(static_cast<KivRObject *>(owner));
}

}  // namespace

uint32_t kivTokenOf(KivObject const &h) {
  KivRObject *object = h.getRealKivObj();
  if (object == nullptr) return 0;
  return kivTokenPutOwned(object, KivObjectInternals::token(object));
}

KivObject kivTokenObject(uint32_t token) {
  KivObject result;
  void *owner = kivTokenGetOwned(token, &takeObject);
  if (owner != nullptr) KivObjectInternals::adopt(result, static_cast<KivRObject *>(owner));
  return result;
}

void kivTokenForgetObject(KivRObject *object, uint32_t token) { kivTokenDropOwned(object, token); }
