#include "xml/KivTagObjects.h"

#include <cstring>

#include "core/KivGlobals.h"
#include "text/KivRString.h"

KIV_BRIDGE_DEFINE(KivTagEntry)

// ---------------------------------------------------------------------------
// The dictionary's lock.

namespace {
constexpr long kTagLock = 5;
}  // namespace

KivTagLock::KivTagLock() : held(KivGlobalLock(KIV_SCOPE_PROCESS, kTagLock) != 0) {}
KivTagLock::~KivTagLock() {
  if (held) KivGlobalUnlock(KIV_SCOPE_PROCESS, kTagLock);
}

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

// Four units at a time, as one 64-bit word.
template <class U>
uint32_t hashOf(U const *u, int32_t n) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(n)) * kMul;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t w = static_cast<uint64_t>(u[i]) | static_cast<uint64_t>(u[i + 1]) << 16 |
                 static_cast<uint64_t>(u[i + 2]) << 32 | static_cast<uint64_t>(u[i + 3]) << 48;
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  for (int shift = 0; i < n; ++i, shift += 16) w |= static_cast<uint64_t>(u[i]) << shift;
  h = (h ^ w) * kMul;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

}  // namespace

int kivTagEntryLess(void *a, void *b) {
  return compareEntries(static_cast<KivRTagEntry *>(a), static_cast<KivRTagEntry *>(b)) < 0;
}

bool kivTagEntrySameName(KivRTagEntry const *a, KivRTagEntry const *b) {
  if (a->_length != b->_length) return false;
  if (a->_text == nullptr && b->_text == nullptr)
    return std::memcmp(a->_units, b->_units, static_cast<size_t>(a->_length) * sizeof(unsigned short)) == 0;
  return compareEntries(a, b) == 0;
}

uint32_t kivTagHash(unsigned short const *units, int32_t length) { return hashOf(units, length); }
uint32_t kivTagHash(unsigned char const *text, int32_t length) { return hashOf(text, length); }

// ---------------------------------------------------------------------------
// The hash index.

KivTagIndex::~KivTagIndex() { kivFree(slots); }

KivRTagEntry *KivTagIndex::find(KivRTagEntry const &key) const {
  if (slots == nullptr) return nullptr;
  for (uint32_t i = key._hash & mask;; i = (i + 1) & mask) {
    Slot const &s = slots[i];
    if (s.entry == nullptr) return nullptr;
    if (s.hash == key._hash && kivTagEntrySameName(s.entry, &key)) return s.entry;
  }
}

void KivTagIndex::add(KivRTagEntry *entry) {
  if (!complete) return;
  // At most half full.
  if (static_cast<uint64_t>(used + 1) * 2 > static_cast<uint64_t>(mask) + 1 || slots == nullptr) {
    uint64_t const capacity = slots == nullptr ? 64 : (static_cast<uint64_t>(mask) + 1) * 2;
    Slot *grown = capacity > (1ull << 30) ? nullptr
                                          : static_cast<Slot *>(kivAlloc(capacity * sizeof(Slot)));
    if (grown == nullptr) {
      complete = false;
      return;
    }
    for (uint64_t i = 0; i < capacity; ++i) grown[i] = Slot{0, nullptr};
    uint32_t const newMask = static_cast<uint32_t>(capacity - 1);
    if (slots != nullptr) {
      for (uint32_t i = 0; i <= mask; ++i) {
        if (slots[i].entry == nullptr) continue;
        uint32_t j = slots[i].hash & newMask;
        while (grown[j].entry != nullptr) j = (j + 1) & newMask;
        grown[j] = slots[i];
      }
      kivFree(slots);
    }
    slots = grown;
    mask = newMask;
  }
  uint32_t j = entry->_hash & mask;
  while (slots[j].entry != nullptr) j = (j + 1) & mask;
  slots[j] = Slot{entry->_hash, entry};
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
      _owns(false) {}

KivRTagEntry::KivRTagEntry(InPlace) : KivRTagEntry() { addRef(); }

KivRTagEntry::~KivRTagEntry() { _drop(); }

void KivRTagEntry::_drop() {
  if (_owns && _name != nullptr) _name->release();
  _name = nullptr;
  _units = kNoUnits;
  _text = nullptr;
  _length = 0;
  _owns = false;
}

void KivRTagEntry::_unborrow() {
  _name = nullptr;
  _units = kNoUnits;
  _text = nullptr;
  _length = 0;
}

void KivRTagEntry::_borrow(KivRString *name) {
  if (_owns) _drop();
  _name = name;
  if (name != nullptr) {
    _units = name->units();
    _length = name->size();
  }
  _hash = kivTagHash(_units, _length);
  _kind = kKivTagSearchKey;
}

void KivRTagEntry::_borrow(signed char const *text) {
  if (_owns) _drop();
  _name = nullptr;
  _units = kNoUnits;
  _text = reinterpret_cast<unsigned char const *>(text);
  size_t const n = text != nullptr ? std::strlen(reinterpret_cast<char const *>(text)) : 0;
  _length = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  _hash = _text != nullptr ? kivTagHash(_text, _length) : kivTagHash(kNoUnits, 0);
  _kind = kKivTagSearchKey;
}

void KivRTagEntry::_own(KivRString *name) {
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
  KivTagLock lock;
  return _owns ? KivString(_name) : KivString();
}

long KivRTagEntry::getTag() {
  KivTagLock lock;
  return _tag;
}

void KivRTagEntry::set(signed char *text) {
  KivTagLock lock;
  _borrow(text);
}

void KivRTagEntry::set(KivString const &name, long kind) {
  KivTagLock lock;
  _own(kivRealString(name));
  _kind = static_cast<int16_t>(kind);
}

void KivRTagEntry::setTag(long tag) {
  KivTagLock lock;
  _tag = static_cast<int32_t>(tag);
}
