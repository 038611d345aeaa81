// External IDs: a system ID (no public literal) or a public ID.
#include <KivDOMExternalID.h>
#include <KivString.h>

#include "xml/KivRDOMExternalID.h"

KIV_BRIDGE_DEFINE(KivDOMExternalID)

namespace {
enum : int32_t { kSystem = 1, kPublic = 2 };
}  // namespace

KivRDOMExternalID::KivRDOMExternalID(KivString const &publicLiteral, KivString const &systemLiteral)
    : KivRObject(),
      _kind(publicLiteral.getRealObj() == nullptr ? kSystem : kPublic),
      _publicLiteral(publicLiteral),
      _systemLiteral(systemLiteral) {}

KivRDOMExternalID::~KivRDOMExternalID() {}

// A new ID of the same kind with the same literals.
KivObject KivRDOMExternalID::createAnother() {
  return KivObject(new KivRDOMExternalID(_publicLiteral, _systemLiteral));
}

int KivRDOMExternalID::isSystem() { return _kind == kSystem ? 1 : 0; }

int KivRDOMExternalID::isPublic() { return _kind == kPublic ? 1 : 0; }

KivString KivRDOMExternalID::getSystemLiteral() { return _systemLiteral; }

KivString KivRDOMExternalID::getPublicLiteral() { return _publicLiteral; }

KivString KivRDOMExternalID::toString() { return KivString(); }
