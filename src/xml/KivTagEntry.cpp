#include "xml/KivTagObjects.h"

#include <KivString.h>

#include <cstring>

#include "core/KivSlots.h"
#include "text/KivRString.h"

KIV_BRIDGE_DEFINE(KivTagEntry)

// ---------------------------------------------------------------------------
// The dictionary's lock.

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

int compareEntries(KivRTagEntry const *a, KivRTagEntry const *b) {
  if (a->_text != nullptr) {
    if (b->_text != nullptr) return compareUnits(a->_text, a->_length, b->_text, b->_length);
    return compareUnits(a->_text, a->_length, b->_units, b->_length);
  }
  if (b->_text != nullptr) return compareUnits(a->_units, a->_length, b->_text, b->_length);
  return compareUnits(a->_units, a->_length, b->_units, b->_length);
}

unsigned short const kNoUnits[1] = {0};

}  // namespace

int kivTagEntryLess(void *a, void *b) {
  return compareEntries(static_cast<KivRTagEntry *>(a), static_cast<KivRTagEntry *>(b)) < 0;
}


uint32_t kivTagHash(unsigned short const *units, int32_t length) {
  return kivtag::hashOf(units, length);
}
uint32_t kivTagHash(unsigned char const *text, int32_t length) {
  return kivtag::hashOf(text, length);
}

bool kivTagEntryHasName(KivRTagEntry const *e, KivTagKeyView const &key) {
  if (e->_length != key.length) return false;
  if (e->_text != nullptr) {
    if (key.text != nullptr) return compareUnits(e->_text, e->_length, key.text, key.length) == 0;
    return compareUnits(e->_text, e->_length, key.units, key.length) == 0;
  }
  if (key.text != nullptr) return compareUnits(e->_units, e->_length, key.text, key.length) == 0;
  return kivtag::sameUnits(e->_units, key.units, key.length);
}

// ---------------------------------------------------------------------------
// The hash index.

KivTagIndex::~KivTagIndex() {
  kivFree(slots);
  kivFree(entries);
  kivFree(units);
}

void KivTagIndex::detach() {
  if (slots == nullptr) return;
  for (uint32_t i = 0; i <= mask; ++i)
    if (slots[i].length != kFree && entries[i]->_indexedIn == this) entries[i]->_indexedIn = nullptr;
}

void KivTagIndex::forget(KivRTagEntry const *entry) {
  if (slots == nullptr) return;
  // The entry's hash is still the one it was added with, and slots are never
  // freed, so the probe from that hash reaches the entry's slot.
  for (uint32_t i = entry->_hash & mask; slots[i].length != kFree; i = (i + 1) & mask) {
    if (entries[i] == entry) {
      slots[i].length = kAsk;
      return;
    }
  }
}

void KivTagIndex::add(KivRTagEntry *entry) {
  if (!complete) return;
  // At most half full.
  if (static_cast<uint64_t>(used + 1) * 2 > static_cast<uint64_t>(mask) + 1 || slots == nullptr) {
    uint64_t const capacity = slots == nullptr ? 64 : (static_cast<uint64_t>(mask) + 1) * 2;
    Slot *grown = capacity > (1ull << 30) ? nullptr
                                          : static_cast<Slot *>(kivAlloc(capacity * sizeof(Slot)));
    KivRTagEntry **grownEntries =
        grown == nullptr ? nullptr
                         : static_cast<KivRTagEntry **>(kivAlloc(capacity * sizeof(KivRTagEntry *)));
    if (grownEntries == nullptr) {
      kivFree(grown);
      complete = false;
      return;
    }
    for (uint64_t i = 0; i < capacity; ++i) {
      grown[i] = Slot{0, kFree, 0, 0};
      grownEntries[i] = nullptr;
    }
    uint32_t const newMask = static_cast<uint32_t>(capacity - 1);
    if (slots != nullptr) {
      for (uint32_t i = 0; i <= mask; ++i) {
        if (slots[i].length == kFree) continue;
        uint32_t j = slots[i].hash & newMask;
        while (grown[j].length != kFree) j = (j + 1) & newMask;
        grown[j] = slots[i];
        grownEntries[j] = entries[i];
      }
      kivFree(slots);
      kivFree(entries);
    }
    slots = grown;
    entries = grownEntries;
    mask = newMask;
  }
  // The copy of the name; without room the slot compares the entry.
  int32_t length = kAsk;
  uint32_t at = 0;
  if (entry->_text == nullptr && entry->_length >= 0) {
    uint64_t const need = static_cast<uint64_t>(unitsUsed) + static_cast<uint64_t>(entry->_length);
    if (need > unitsCapacity && need <= UINT32_MAX) {
      uint64_t capacity = unitsCapacity == 0 ? 4096 : static_cast<uint64_t>(unitsCapacity) * 2;
      while (capacity < need) capacity *= 2;
      if (capacity > UINT32_MAX) capacity = UINT32_MAX;
      auto *grown = static_cast<unsigned short *>(kivAlloc(capacity * sizeof(unsigned short)));
      if (grown != nullptr) {
        if (unitsUsed > 0) std::memcpy(grown, units, unitsUsed * sizeof(unsigned short));
        kivFree(units);
        units = grown;
        unitsCapacity = static_cast<uint32_t>(capacity);
      }
    }
    if (need <= unitsCapacity) {
      if (entry->_length > 0)
        std::memcpy(units + unitsUsed, entry->_units,
                    static_cast<size_t>(entry->_length) * sizeof(unsigned short));
      at = unitsUsed;
      unitsUsed = static_cast<uint32_t>(need);
      length = entry->_length;
    }
  }
  uint32_t j = entry->_hash & mask;
  while (slots[j].length != kFree) j = (j + 1) & mask;
  slots[j] = Slot{entry->_hash, length, entry->_tag, at};
  entries[j] = entry;
  entry->_indexedIn = this;
  ++used;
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

KivRTagEntry::KivRTagEntry(InPlace) : KivRTagEntry() { addRef(); }

KivRTagEntry::~KivRTagEntry() { _drop(); }

void KivRTagEntry::_unindexSlow() {
  _indexedIn->forget(this);
  _indexedIn = nullptr;
}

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

void KivRTagEntry::_borrow(KivRString *name) {
  _drop();
  _name = name;
  if (name != nullptr) {
    _units = name->units();
    _length = name->size();
  }
  _hash = kivTagHash(_units, _length);
  _kind = kKivTagSearchKey;
}

void KivRTagEntry::_borrow(signed char const *text) {
  _drop();
  _text = reinterpret_cast<unsigned char const *>(text);
  size_t const n = text != nullptr ? std::strlen(reinterpret_cast<char const *>(text)) : 0;
  _length = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  _hash = _text != nullptr ? kivTagHash(_text, _length) : kivTagHash(kNoUnits, 0);
  _kind = kKivTagSearchKey;
}

void KivRTagEntry::_own(KivRString *name) {
  _unindex();
  if (name != nullptr) name->addRef();
  _drop();
  _name = name;
  if (name != nullptr) {
    _units = name->units();
    _length = name->size();
  }
  _hash = kivTagHash(_units, _length);
  _owns = name != nullptr;
  _kind = 0;
}

KivObject KivRTagEntry::createAnother() { return KivTagEntry(new KivRTagEntry()); }

int KivRTagEntry::equals(KivObject const &) { return 0; }

KivString KivRTagEntry::toString() { return KivString(); }

KivString KivRTagEntry::getName() {
  kiv::NumberedLock lock(kivLockTags);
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
  _own(kivRealString(name));
  _kind = static_cast<int16_t>(kind);
}

void KivRTagEntry::setTag(long tag) {
  kiv::NumberedLock lock(kivLockTags);
  _unindex();
  _tag = static_cast<int32_t>(tag);
}
