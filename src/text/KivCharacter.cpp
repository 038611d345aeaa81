// Character classes and case mapping, and the boxed character (its real
// object and its handle).
#include <KivCharacter.h>
#include <KivProcess.h>
#include <KivString.h>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "text/KivCharacterTables.h"
#include "text/KivRCharacter.h"

namespace {

KivStartupRecord const kStartup = {kivLockCharacter, kivSlotCharacterMagic, kivSlotCharacterCount,
                                   0xFAB1C48Du, "KivCharacter"};

inline long category(unsigned short c) {
  return static_cast<long>(kivCharGetProperty(c) & KIV_CHAR_CATEGORY_MASK);
}

KivCharCaseEntry const *sideEntry(unsigned short c) {
  size_t lo = 0, hi = gKivCharCaseCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (gKivCharCase[mid].c < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < gKivCharCaseCount && gKivCharCase[lo].c == c ? &gKivCharCase[lo] : nullptr;
}

}  // namespace

// The tables are constant data of the library: the first init publishes their
// addresses in the process slots, the last destroy clears them. Classification
// never depends on either.
void KivCharacter::init() {
  long count = KivStartupRecordInit(kStartup, true);
  if (count == 1) {
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotCharTableX, reinterpret_cast<KivWord>(gKivCharX));
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotCharTableY, reinterpret_cast<KivWord>(gKivCharY));
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotCharTableA, reinterpret_cast<KivWord>(gKivCharA));
  }
  if (count != 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kStartup.lock);
  kivLogf(2, "Initializating KivCharacter, invocation #%ld, for current process", count);
}

void KivCharacter::destroy() {
  long count = KivStartupRecordDestroy(kStartup, true);
  if (count < 0) return;
  if (count == 0) {
    kivLogLine(2, "Destroying KivCharacter");
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotCharTableX, 0);
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotCharTableY, 0);
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotCharTableA, 0);
  }
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kStartup.lock);
}

long KivCharacter::getType(unsigned short c) { return category(c); }

int KivCharacter::isDefined(unsigned short c) { return category(c) > UNASSIGNED; }

int KivCharacter::isUpperCase(unsigned short c) { return category(c) == UPPERCASE_LETTER; }

int KivCharacter::isTitleCase(unsigned short c) { return category(c) == TITLECASE_LETTER; }

int KivCharacter::isDigit(unsigned short c) { return category(c) == DECIMAL_DIGIT_NUMBER; }

int KivCharacter::isLetter(unsigned short c) {
  long t = category(c);
  return t >= UPPERCASE_LETTER && t <= OTHER_LETTER;
}

int KivCharacter::isLetterOrDigit(unsigned short c) {
  long t = category(c);
  return (t >= UPPERCASE_LETTER && t <= OTHER_LETTER) || t == DECIMAL_DIGIT_NUMBER;
}

int KivCharacter::isSpaceChar(unsigned short c) {
  long t = category(c);
  return t == SPACE_SEPARATOR || t == LINE_SEPARATOR || t == PARAGRAPH_SEPARATOR;
}

int KivCharacter::isWhitespace(unsigned short c) {
  return ((kivCharGetProperty(c) >> KIV_CHAR_KIND_SHIFT) & KIV_CHAR_KIND_MASK) ==
         KIV_CHAR_KIND_WHITESPACE;
}

int KivCharacter::isSpace(unsigned short c) {
  return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

namespace {

// One case form: c itself without the flag; else from the side table, or c
// moved by the property's offset in the given direction.
unsigned short caseForm(unsigned short c, uint32_t flag, uint16_t KivCharCaseEntry::*form,
                        int direction) {
  uint32_t p = kivCharGetProperty(c);
  if (!(p & flag)) return c;
  if (p & KIV_CHAR_SIDE_TABLE) {
    KivCharCaseEntry const *e = sideEntry(c);
    return e ? e->*form : c;
  }
  return static_cast<unsigned short>(c + direction * kivCharGetCaseOffset(p));
}

}  // namespace

unsigned short KivCharacter::toLowerCase(unsigned short c) {
  return caseForm(c, KIV_CHAR_HAS_LOWER, &KivCharCaseEntry::lower, 1);
}

unsigned short KivCharacter::toUpperCase(unsigned short c) {
  return caseForm(c, KIV_CHAR_HAS_UPPER, &KivCharCaseEntry::upper, -1);
}

long KivCharacter::digit(unsigned short c, long radix) {
  uint32_t p = kivCharGetProperty(c);
  bool decimal = (p & KIV_CHAR_CATEGORY_MASK) == DECIMAL_DIGIT_NUMBER;
  if (!decimal && (p & KIV_CHAR_RADIX_LETTER) != KIV_CHAR_RADIX_LETTER) return -1;
  long v = static_cast<long>((c + (p >> KIV_CHAR_DIGIT_SHIFT)) & 31u);
  if (!decimal) v += 10;
  return v < radix ? v : -1;
}

unsigned short KivCharacter::forDigit(long d, long radix) {
  if (radix < MIN_RADIX || radix > MAX_RADIX || d < 0 || d >= radix) return 0;
  return static_cast<unsigned short>(d < 10 ? '0' + d : 'a' + d - 10);
}

// ---------------------------------------------------------------------------
// The class ID is the tag of the name "KivCharacter", interned on first ask
// (0 while the process has no tag dictionary).
long kivCharacterGetClassID() { return KivNameToTag("KivCharacter"); }

// ---------------------------------------------------------------------------
// The real object.

KivObject KivRCharacter::createAnother() { return KivObject(new KivRCharacter()); }

int KivRCharacter::equals(KivObject const &) { return 0; }

// The value as decimal text.
KivString KivRCharacter::toString() { return KivString::valueOf(static_cast<long>(_value)); }

long KivRCharacter::getClassID() { return kivCharacterGetClassID(); }
long KivRCharacter::getActualClassID() { return kivCharacterGetClassID(); }
long KivRCharacter::getStaticClassID() { return kivCharacterGetClassID(); }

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

long KivCharacter::getActualClassID() const { return kivCharacterGetClassID(); }
long KivCharacter::getStaticClassID() { return kivCharacterGetClassID(); }
KivCharacter *KivCharacter::newObject() { return new KivCharacter(); }
uint32_t const *KivCharacter::_kivHandleKind() const { return kivKindWords<KivCharacter>.w; }
