// The real objects of the tag dictionary: KivRTagEntry, KivRTagNameSpace and
// KivRTagManager.
//
// Every public method takes process lock 5 (recursive) for its whole call;
// the dictionary's own calls between its objects go through the unlocked
// helpers (names beginning with an underscore), always under that lock.
//
// Ownership: the manager owns every range and holds a heap handle on every
// name space; a range holds a handle on its name space and a heap handle on
// each entry it numbered; a name space holds a counted reference on each
// entry of its set and a plain pointer to its manager, cleared when the
// manager goes.
#ifndef KIV_XML_KIVTAGOBJECTS_H
#define KIV_XML_KIVTAGOBJECTS_H

#include <KivString.h>
#include <KivTagEntry.h>
#include <KivTagManager.h>
#include <KivTagNameSpace.h>
#include <KivTagRange.h>

#include <cstdint>
#include <cstring>

#include "collections/_KivOrderedSetImpl.h"
#include "xml/_KivBlockList.h"

class KivRString;
class KivRTagManager;
struct KivTagIndex;

inline void **KivTagBlockIndex::slot(_KivBlockList &list, long i) {
  if (count != list.blockCount) refresh(list);
  int32_t const per = list.slotsPerBlock;
  if (nodes != nullptr && i >= 0 && per > 0) {
    // Blocks are a power of two wide (32): a shift, not a division.
    long b, at;
    if ((per & (per - 1)) == 0) {
      b = i >> __builtin_ctz(static_cast<unsigned>(per));
      at = i & (per - 1);
    } else {
      b = i / per;
      at = i % per;
    }
    if (b < count) return &nodes[b]->slots[at];
  }
  return list.slotAt(i, nullptr, false);
}

// A list of KivTagRange pointers sorted by first number, with direct access
// to its slots.
struct KivTagRangeList {
  KivTagRangeList() : flat(nullptr), flatSize(0), flatStale(true) {}
  ~KivTagRangeList();
  KivTagRangeList(KivTagRangeList const &) = delete;
  KivTagRangeList &operator=(KivTagRangeList const &) = delete;

  long size() const { return list.size(); }
  KivTagRange *at(long i) { return static_cast<KivTagRange *>(*index.slot(list, i)); }
  // Empties the list (the ranges are not freed).
  void clear();
  // The ranges as one array (flatSize of them), rebuilt after a change;
  // null when it could not be allocated.
  KivTagRange *const *ranges();

  _KivBlockList list;
  KivTagBlockIndex index;
  KivTagRange **flat;
  long flatSize;
  bool flatStale;
};

// The kind of a search key, whose name is borrowed.
constexpr int16_t kKivTagSearchKey = 99;

class KivRTagEntry : public KivRObject {
  KIV_REAL_CLASS(KivTagEntry)

 public:
  KivRTagEntry();
  // An entry held in place (a name space's search key): its owner holds one
  // reference.
  struct InPlace {};
  explicit KivRTagEntry(InPlace);
  ~KivRTagEntry() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  // The search key over a string that the caller keeps alive (no reference).
  void _borrow(KivRString *name);
  // The search key over 8-bit text (length from its terminator).
  void _borrow(signed char const *text);
  // Takes a reference on name and stores it, kind 0.
  void _own(KivRString *name);
  // Lets go of the name (releasing it when owned).
  void _drop();
  // A search key lets go of its borrowed name.
  void _unborrow();
  // Tells the index holding this entry that its name or number changes.
  void _unindex() {
    if (_indexedIn != nullptr) _unindexSlow();
  }
  void _unindexSlow();

  // The name: a string (_name, its units and length) or, for a search key
  // over 8-bit text, that text (_text and its length). _hash is the name's
  // hash (kivTagHash), the same for both forms of one name.
  KivRString *_name;
  unsigned short const *_units;
  unsigned char const *_text;
  int32_t _length;
  uint32_t _hash;
  int32_t _tag;
  int16_t _kind;
  bool _owns;  // _name holds a reference
  KivTagIndex *_indexedIn;  // the index that copied the name, or null
};

// The name hash and comparisons, inline for the look-up paths.
namespace kivtag {

// Eight units at a time, as two 64-bit words (units u[i] .. u[i + 3] from
// the low bits up), folded in by one 64 x 64 -> 128-bit multiply. 8-bit text
// hashes as its bytes widened to units, so both forms of a name agree.
inline constexpr uint64_t kHashA = 0xa0761d6478bd642full;
inline constexpr uint64_t kHashB = 0xe7037ed1a0b428dbull;
inline constexpr uint64_t kHashC = 0x8ebc6af09c88c6e3ull;

inline uint64_t mix(uint64_t a, uint64_t b) {
  unsigned __int128 const r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t hashStart(int32_t n) {
  return mix(static_cast<uint64_t>(static_cast<uint32_t>(n)) ^ kHashA, kHashB);
}

inline uint64_t hashStep(uint64_t h, uint64_t w0, uint64_t w1) {
  return mix(w0 ^ kHashB ^ h, w1 ^ kHashC);
}

inline uint32_t hashEnd(uint64_t h) {
  h = mix(h ^ kHashA, kHashC);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline uint64_t load64(void const *p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t load32(void const *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint16_t load16(void const *p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Four bytes, each into the low byte of its own 16-bit lane.
inline uint64_t widen4(uint32_t v) {
  return static_cast<uint64_t>(v & 0xFFu) | static_cast<uint64_t>(v & 0xFF00u) << 8 |
         static_cast<uint64_t>(v & 0xFF0000u) << 16 | static_cast<uint64_t>(v & 0xFF000000u) << 24;
}

// k (0..4) units as one word.
inline uint64_t unitsWord(unsigned short const *u, int32_t k) {
  if (k >= 4) return load64(u);
  uint64_t w = k >= 2 ? load32(u) : 0;
  if (k & 1) w |= static_cast<uint64_t>(load16(u + k - 1)) << (16 * (k - 1));
  return w;
}

inline uint64_t unitsWord(unsigned char const *t, int32_t k) {
  if (k >= 4) return widen4(load32(t));
  uint64_t w = 0;
  for (int32_t i = 0; i < k; ++i) w |= static_cast<uint64_t>(t[i]) << (16 * i);
  return w;
}
#else
template <class U>
inline uint64_t unitsWord(U const *u, int32_t k) {
  uint64_t w = 0;
  for (int32_t i = 0; i < k && i < 4; ++i) w |= static_cast<uint64_t>(u[i]) << (16 * i);
  return w;
}
#endif

template <class U>
inline uint32_t hashOf(U const *u, int32_t n) {
  uint64_t h = hashStart(n);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) h = hashStep(h, unitsWord(u + i, 4), unitsWord(u + i + 4, 4));
  int32_t const rest = n - i;
  if (rest > 0) {
    int32_t const first = rest < 4 ? rest : 4;
    h = hashStep(h, unitsWord(u + i, first), rest > 4 ? unitsWord(u + i + 4, rest - 4) : 0);
  }
  return hashEnd(h);
}

inline uint64_t unitsAt(unsigned short const *u, int32_t i) {
  uint64_t w;
  std::memcpy(&w, u + i, sizeof w);
  return w;
}

// n units of a and b are equal: eight units a step, then the last four
// (which may overlap units already compared).
inline bool sameUnits(unsigned short const *a, unsigned short const *b, int32_t n) {
  if (n < 4) {
    for (int32_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (((unitsAt(a, i) ^ unitsAt(b, i)) | (unitsAt(a, i + 4) ^ unitsAt(b, i + 4))) != 0)
      return false;
  if (i + 4 <= n) {
    if (unitsAt(a, i) != unitsAt(b, i)) return false;
    i += 4;
  }
  return i == n || unitsAt(a, n - 4) == unitsAt(b, n - 4);
}

}  // namespace kivtag

// Entry order: units (bytes as their unsigned values) compared over the full
// length, a shorter name first on a common prefix.
int kivTagEntryLess(void *a, void *b);
// A name to look up: a string's units, or 8-bit text (text set), with its
// hash.
struct KivTagKeyView {
  uint32_t hash;
  int32_t length;
  unsigned short const *units;
  unsigned char const *text;
};
// True when entry e has key's name.
bool kivTagEntryHasName(KivRTagEntry const *e, KivTagKeyView const &key);
// The hash of a name; 8-bit text hashes as its bytes widened to units.
uint32_t kivTagHash(unsigned short const *units, int32_t length);
uint32_t kivTagHash(unsigned char const *text, int32_t length);

// A hash index over the entries of a name space, beside its ordered set:
// the look-up by name. When it could not grow it is marked incomplete and
// the set answers instead.
//
// A slot keeps what a look-up needs (the name's hash, the number and a copy
// of the name's units in the index's own dense store), so that a hit reads
// neither the entry nor its string. The entry pointers sit in an array of
// their own, beside the slots. An entry whose name or number changes tells
// its index first (KivRTagEntry::_unindex): its slot then answers through
// the entry, as the entry is now.
struct KivTagIndex {
  struct Slot {
    uint32_t hash;
    int32_t length;  // of the copied name; kFree, or kAsk: compare the entry
    int32_t tag;
    uint32_t name;   // position of the copy in units
  };
  static constexpr int32_t kFree = INT32_MIN;
  static constexpr int32_t kAsk = -1;

  KivTagIndex()
      : slots(nullptr), entries(nullptr), units(nullptr), unitsUsed(0), unitsCapacity(0),
        mask(0), used(0), complete(true) {}
  ~KivTagIndex();
  KivTagIndex(KivTagIndex const &) = delete;
  KivTagIndex &operator=(KivTagIndex const &) = delete;

  // The entry with key's name (key's hash set), or null.
  inline KivRTagEntry *find(KivRTagEntry const &key) const;
  // The number of key's name into *tag; false when the name is not there.
  inline bool findTag(KivRTagEntry const &key, long *tag) const;
  inline bool findTag(KivTagKeyView const &key, long *tag) const;
  // Adds an entry that is not in the index (its name, hash and number set).
  void add(KivRTagEntry *entry);
  // entry (in this index) is about to change its name or number.
  void forget(KivRTagEntry const *entry);
  // The entries stop telling this index of their changes (it is going).
  void detach();

  Slot *slots;
  KivRTagEntry **entries;  // entries[i] belongs to slots[i]
  unsigned short *units;   // the copied names
  uint32_t unitsUsed;
  uint32_t unitsCapacity;
  uint32_t mask;  // capacity - 1 (capacity a power of two), 0 without slots
  int32_t used;
  bool complete;

 private:
  // The slot of key's name, or -1.
  inline long slotOf(KivTagKeyView const &key) const;
  static KivTagKeyView viewOf(KivRTagEntry const &key) {
    return KivTagKeyView{key._hash, key._length, key._units, key._text};
  }
};

inline long KivTagIndex::slotOf(KivTagKeyView const &key) const {
  if (slots == nullptr) return -1;
  for (uint32_t i = key.hash & mask;; i = (i + 1) & mask) {
    Slot const &s = slots[i];
    if (s.length == kFree) return -1;
    if (s.hash != key.hash) continue;
    if (s.length == kAsk) {
      if (kivTagEntryHasName(entries[i], key)) return i;
      continue;
    }
    if (s.length != key.length) continue;
    if (s.length == 0) return i;
    unsigned short const *const copy = units + s.name;
    if (key.text == nullptr) {
      if (kivtag::sameUnits(copy, key.units, s.length)) return i;
      continue;
    }
    int32_t k = 0;
    while (k < s.length && copy[k] == key.text[k]) ++k;
    if (k == s.length) return i;
  }
}

inline KivRTagEntry *KivTagIndex::find(KivRTagEntry const &key) const {
  long const i = slotOf(viewOf(key));
  return i < 0 ? nullptr : entries[i];
}

inline bool KivTagIndex::findTag(KivTagKeyView const &key, long *tag) const {
  long const i = slotOf(key);
  if (i < 0) return false;
  *tag = slots[i].length == kAsk ? entries[i]->_tag : slots[i].tag;
  return true;
}

inline bool KivTagIndex::findTag(KivRTagEntry const &key, long *tag) const {
  return findTag(viewOf(key), tag);
}

class KivRTagNameSpace : public KivRObject {
  KIV_REAL_CLASS(KivTagNameSpace)

 public:
  KivRTagNameSpace();
  KivRTagNameSpace(KivRTagManager *manager, KivString const &name, KivString const &url);
  ~KivRTagNameSpace() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  // Unlocked helpers.
  // The entry of the key's name, or null.
  KivRTagEntry *_find();
  // The number of the key's name into *tag; false when it is not known.
  bool _findTag(long *tag);
  // The number of name (a string or 8-bit text), adding it when new; 0 when
  // it cannot be numbered.
  long _add(KivRString *name, signed char const *text);
  long _lookUp(KivRString *name);
  void _addRange(KivTagRange *range);
  // A new range with a block from the manager, registered with both; null
  // when no block can be reserved.
  KivTagRange *_newRange();
  // Adds entry (a new entry with its name and tag set) to the set; false
  // when it could not be stored.
  bool _insert(KivRTagEntry *entry);
  // Drops the ranges and the manager (the manager is going).
  void _detach();

  KivRTagManager *_manager;
  KivTagRange *_current;
  KivTagRangeList _ranges;
  _KivOrderedSetImpl _entries;  // KivRTagEntry pointers, in entry order
  KivTagIndex _index;           // the same entries by hash
  KivRTagEntry _key;
  KivString _name;
  KivString _url;
};

class KivRTagManager : public KivRObject {
  KIV_REAL_CLASS(KivTagManager)

 public:
  KivRTagManager();
  ~KivRTagManager() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  // The next free number.
  long getTags();

  // Unlocked helpers.
  // Interns a name (a string or 8-bit text) in the current name space.
  long _add(KivRString *name, signed char const *text);
  KivString _tagToName(long tag);
  // The first of n reserved numbers, or 0 (logged) when they would pass
  // 0x7FFFFFFF.
  long _getNextRange(long n);
  void _addRange(KivTagRange *range);
  KivTagRange *_rangeOf(long tag);
  KivTagEntry *_entryOf(long tag);
  // True when [first, last] meets a registered block.
  bool _overlaps(int64_t first, int64_t last);

  _KivBlockList _nameSpaces;  // heap KivTagNameSpace handles, sorted by name, then URL
  KivTagRangeList _ranges;    // every range of every name space; owned
  KivRTagNameSpace *_current;  // one counted reference
  int64_t _nextFree;
};

// Range lists: the position of the first range whose first number is not
// below first (the size when none).
long kivTagRangeLowerBound(KivTagRangeList &list, long first);
// Inserts range at its sorted place; false when a range with its first
// number is there already.
bool kivTagRangeInsert(KivTagRangeList &list, KivTagRange *range);
// The range of list that holds tag, or null.
KivTagRange *kivTagRangeFind(KivTagRangeList &list, long tag);

// The entry handle of number tag in range (owned by the range), or null.
KivTagEntry *kivTagRangeEntry(KivTagRange *range, long tag);
// The name of an entry, or an empty handle.
KivString kivTagEntryName(KivTagEntry const *entry);

// Registers the prototypes of the dictionary's three classes with the
// factory.
KIV_INTERNAL void kivTagClassesRegister();
// Loads the built-in tables, in order, into the process dictionary; answers
// the number of tables loaded (all of them: 8). Start-up calls it before any
// name is interned.
KIV_INTERNAL int kivLoadBuiltinTagTables();

#endif
