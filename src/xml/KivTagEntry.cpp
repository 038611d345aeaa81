/*
 * Implements the dictionary's entry: a name in one of two forms (16-bit units or 8-bit text) with
 * its hash and number. Whatever stores or drops a name, or renumbers the entry, first tells the
 * index that copied it, then changes the fields. The comparison functions work on key views, so
 * both forms of a name order and match alike. The public methods take the dictionary's lock and
 * pass the work to the underscore helpers, which do no locking.
 */
#include <KivString.h>

#include <cstring>

#include "core/KivSlots.h"
#include "text/KivRString.h"
#include "text/KivUnits.h"
#include "xml/KivRTagEntry.h"
#include "xml/KivTagIndex.h"

KIV_BRIDGE_DEFINE(KivTagEntry)

// ---------------------------------------------------------------------------
// Entry order, equality and hashing.

namespace {

// a before b: -1, equal: 0, after: 1.
template <class A, class B>
int compareUnits(A const *a, int32_t na, B const *b, int32_t nb) {
  int32_t const n = na < nb ? na : nb;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t const x = a[i], y = b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

int compareNames(KivTagKeyView const &a, KivTagKeyView const &b) {
  if (a.text != nullptr) {
    if (b.text != nullptr) return compareUnits(a.text, a.length, b.text, b.length);
    return compareUnits(a.text, a.length, b.units, b.length);
  }
  if (b.text != nullptr) return compareUnits(a.units, a.length, b.text, b.length);
  return compareUnits(a.units, a.length, b.units, b.length);
}

// Gives an entry without a name a valid, non-null units pointer to go with length 0.
unsigned short const kNoUnits[1] = {0};

}  // namespace

int kivTagEntryLess(void *a, void *b) {
  return compareNames(static_cast<KivRTagEntry *>(a)->_view(),
                      static_cast<KivRTagEntry *>(b)->_view()) < 0;
}

bool kivTagEntryHasName(KivRTagEntry const *e, KivTagKeyView const &key) {
  KivTagKeyView const name = e->_view();
  if (name.length != key.length) return false;
  if (name.text == nullptr && key.text == nullptr)
    return kivUnitsMatch(name.units, key.units, key.length);
  return compareNames(name, key) == 0;
}

// Answers an empty handle for a null entry, and for a search key too, since its name is borrowed.
KivString kivTagEntryGetName(KivTagEntry const *entry) {
  if (entry == nullptr) return KivString();
  KivRObject *object = entry->getRealKivObj();
  KivRTagEntry *real = object != nullptr ? KivBridgeCore::asReal<KivRTagEntry>(object) : nullptr;
  KivRString *name = real != nullptr ? real->_ownedName() : nullptr;
  return name != nullptr ? kivStringWrap(name) : KivString();
}

// ---------------------------------------------------------------------------
// The entry.

KivRTagEntry::KivRTagEntry()
    : _name(nullptr),
      _units(kNoUnits),
      _text(nullptr),
      _length(0),
      _hash(kivTagHash(kNoUnits, 0)),
      _tag(0),
      _kind(0),
      _owns(false),
      _indexedIn(nullptr) {}

// The reference taken here is the owner's, for an entry that is a member of another object and not
// a heap object of its own.
KivRTagEntry::KivRTagEntry(InPlace) : KivRTagEntry() { addRef(); }

KivRTagEntry::~KivRTagEntry() { _drop(); }

void KivRTagEntry::_unindexSlow() {
  _indexedIn->forget(this);
  _indexedIn = nullptr;
}

// The index is told first, while the old name is still in place. _hash is left alone; the callers
// that store a new name compute it again.
void KivRTagEntry::_drop() {
  _unindex();
  if (_owns && _name != nullptr) _name->release();
  _name = nullptr;
  _units = kNoUnits;
  _text = nullptr;
  _length = 0;
  _owns = false;
}

void KivRTagEntry::_unborrow() {
  _unindex();
  _name = nullptr;
  _units = kNoUnits;
  _text = nullptr;
  _length = 0;
}

// With a null name the units and length stay as the caller's _drop left them, so the hash is that
// of the empty name.
void KivRTagEntry::_setName(KivRString *name) {
  _name = name;
  if (name != nullptr) {
    _units = name->units();
    _length = name->size();
  }
  _hash = kivTagHash(_units, _length);
}

void KivRTagEntry::_borrow(KivRString *name) {
  _drop();
  _setName(name);
  _kind = kKivTagSearchKey;
}

void KivRTagEntry::_borrow(signed char const *text) {
  _drop();
  _text = reinterpret_cast<unsigned char const *>(text);
  size_t const n = text != nullptr ? std::strlen(reinterpret_cast<char const *>(text)) : 0;
  // The length field has 32 bits, so a longer text is cut at INT32_MAX.
  _length = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  _hash = _text != nullptr ? kivTagHash(_text, _length) : kivTagHash(kNoUnits, 0);
  _kind = kKivTagSearchKey;
}

void KivRTagEntry::_own(KivRString *name) {
  _unindex();
  // The new reference is taken before the old one is released: if name is the string already held,
  // _drop could otherwise free it.
  if (name != nullptr) name->addRef();
  _drop();
  _setName(name);
  _owns = name != nullptr;
  _kind = 0;
}

KivObject KivRTagEntry::createAnother() { return KivTagEntry(new KivRTagEntry()); }

int KivRTagEntry::equals(KivObject const &) { return 0; }

KivString KivRTagEntry::toString() { return KivString(); }

KivString KivRTagEntry::getName() {
  kiv::NumberedLock lock(kivLockTags);
  // An entry set from 8-bit text has no owned string, so it answers an empty handle here.
  return _owns ? KivString(_name) : KivString();
}

long KivRTagEntry::getTag() {
  kiv::NumberedLock lock(kivLockTags);
  return _tag;
}

void KivRTagEntry::set(signed char *text) {
  kiv::NumberedLock lock(kivLockTags);
  _borrow(text);
}

void KivRTagEntry::set(KivString const &name, long kind) {
  kiv::NumberedLock lock(kivLockTags);
  _own(kivStringUnwrap(name));
  // Must follow _own, which resets the kind to 0. The value is narrowed to 16 bits.
  _kind = static_cast<int16_t>(kind);
}

void KivRTagEntry::setTag(long tag) {
  kiv::NumberedLock lock(kivLockTags);
  _setTag(tag);
}
