#include "text/KivRCharacter.h"

#include <KivString.h>
#include <KivProcess.h>

// ---------------------------------------------------------------------------
// The class ID is the tag of the name "KivCharacter", interned on first ask
// (0 while the process has no tag dictionary).
long kivCharacterClassID() { return KivNameToTag("KivCharacter"); }

// ---------------------------------------------------------------------------
// The real object.

KivObject KivRCharacter::createAnother() { return KivObject(new KivRCharacter()); }

int KivRCharacter::equals(KivObject const &) { return 0; }

// The value as decimal text.
KivString KivRCharacter::toString() { return KivString::valueOf(static_cast<long>(_value)); }

long KivRCharacter::getClassID() { return kivCharacterClassID(); }
long KivRCharacter::getActualClassID() { return kivCharacterClassID(); }
long KivRCharacter::getStaticClassID() { return kivCharacterClassID(); }

// ---------------------------------------------------------------------------
// The handle.

KivCharacter::KivCharacter() : KivObject() {}
KivCharacter::KivCharacter(KivObject const &other) : KivObject() { KivBridgeCopyCtor(this, other); }
KivCharacter::KivCharacter(KivCharacter const &other) : KivObject() {
  KivBridgeCopyCtor(this, other);
}
KivCharacter::KivCharacter(KivBridgeToObject *target) : KivObject(target) {}
KivCharacter::KivCharacter(KivDummy *unused, KivDummy *classID) : KivObject(unused, classID) {}

KivCharacter &KivCharacter::operator=(KivCharacter const &other) {
  KivBridgeOperatorAssign(this, other);
  return *this;
}

KivObject *KivCharacter::newBridge() const {
  KivCharacter *copy = new KivCharacter();
  if (copy != nullptr) *copy = *this;
  return copy;
}

void KivCharacter::freeBridge() {
  _destroy();
  delete this;
}

long KivCharacter::getActualClassID() const { return kivCharacterClassID(); }
long KivCharacter::getStaticClassID() { return kivCharacterClassID(); }
KivCharacter *KivCharacter::newObject() { return new KivCharacter(); }
uint32_t const *KivCharacter::_kivHandleKind() const { return kivKindWords<KivCharacter>.w; }
