// The credential class: an element recognised by its class.
#include <KivCredential.h>

#include "services/KivRCredential.h"

KIV_BRIDGE_DEFINE(KivCredential)

KivRCredential::KivRCredential() : KivRDOMElement() {}

KivObject KivRCredential::createAnother() { return KivObject(new KivRCredential()); }

int KivRCredential::isOfType(long classID) {
  return classID == kivClassCredential ? 1 : KivRDOMElement::isOfType(classID);
}
