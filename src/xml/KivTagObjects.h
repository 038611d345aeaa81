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

// The dictionary's lock for one scope.
struct KivTagLock {
  KivTagLock();
  ~KivTagLock();
  KivTagLock(KivTagLock const &) = delete;
  KivTagLock &operator=(KivTagLock const &) = delete;
  bool held;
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

// Entry order: units (bytes as their unsigned values) compared over the full
// length, a shorter name first on a common prefix.
int kivTagEntryLess(void *a, void *b);
// True when the two entries have the same name.
inline bool kivTagEntrySameName(KivRTagEntry const *a, KivRTagEntry const *b);
// The same, for entries of the same length of which one is 8-bit text.
bool kivTagEntrySameNameMixed(KivRTagEntry const *a, KivRTagEntry const *b);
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
  inline long slotOf(KivRTagEntry const &key) const;
};

inline bool kivTagEntrySameName(KivRTagEntry const *a, KivRTagEntry const *b) {
  if (a->_length != b->_length) return false;
  if (a->_text == nullptr && b->_text == nullptr)
    return std::memcmp(a->_units, b->_units,
                       static_cast<size_t>(a->_length) * sizeof(unsigned short)) == 0;
  return kivTagEntrySameNameMixed(a, b);
}

inline long KivTagIndex::slotOf(KivRTagEntry const &key) const {
  if (slots == nullptr) return -1;
  for (uint32_t i = key._hash & mask;; i = (i + 1) & mask) {
    Slot const &s = slots[i];
    if (s.length == kFree) return -1;
    if (s.hash != key._hash) continue;
    if (s.length == kAsk) {
      if (kivTagEntrySameName(entries[i], &key)) return i;
      continue;
    }
    if (s.length != key._length) continue;
    if (s.length == 0) return i;
    unsigned short const *const copy = units + s.name;
    if (key._text == nullptr) {
      if (std::memcmp(copy, key._units, static_cast<size_t>(s.length) * sizeof(unsigned short)) ==
          0)
        return i;
      continue;
    }
    int32_t k = 0;
    while (k < s.length && copy[k] == key._text[k]) ++k;
    if (k == s.length) return i;
  }
}

inline KivRTagEntry *KivTagIndex::find(KivRTagEntry const &key) const {
  long const i = slotOf(key);
  return i < 0 ? nullptr : entries[i];
}

inline bool KivTagIndex::findTag(KivRTagEntry const &key, long *tag) const {
  long const i = slotOf(key);
  if (i < 0) return false;
  *tag = slots[i].length == kAsk ? entries[i]->_tag : slots[i].tag;
  return true;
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
