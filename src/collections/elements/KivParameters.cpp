// The parameters class and the token statics of objects carried in
// parameters.
#include <KivParameters.h>

#include <cstdint>

#include "collections/elements/KivRParameters.h"
#include "core/KivObjectToken.h"

KIV_BRIDGE_DEFINE(KivParameters)

KivRParameters::KivRParameters() : KivRDOMElement(static_cast<long>(kivClassParameters)) {}

KivObject KivRParameters::createAnother() { return KivObject(new KivRParameters()); }

// IDs other than its own are left to the element class to accept or refuse.
int KivRParameters::isOfType(long classID) {
  return classID == kivClassParameters ? 1 : KivRDOMElement::isOfType(classID);
}

// The parameters carry just the token, as an integer child that getObjectByToken resolves later.
void KivParameters::setObjectToken(KivDOMElement &parameters, long tag, KivObject const &object) {
  parameters.set(tag, static_cast<long>(kivTokenOf(object)));
}

KivObject KivParameters::getObjectByToken(KivDOMElement const &parameters, long tag) {
  KivDOMElement child = parameters.get(tag);
  if (child.getRealObj() == nullptr) return KivObject();
  // The cast keeps the low 32 bits, so a token read as -1 is looked up as 4294967295.
  uint32_t const token = static_cast<uint32_t>(child.getInteger());
  // Token 0 is answered like a missing child, without a look-up.
  if (token == 0) return KivObject();
  return kivTokenObject(token);
}
