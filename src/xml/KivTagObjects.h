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

#include "collections/_KivOrderedSetImpl.h"
#include "xml/_KivBlockList.h"

class KivRString;
class KivRTagManager;

inline void **KivTagBlockIndex::slot(_KivBlockList &list, long i) {
  if (count != list.blockCount) refresh(list);
  long const b = i / list.slotsPerBlock;
  if (nodes == nullptr || i < 0 || b >= count) return list.slotAt(i, nullptr, false);
  return &nodes[b]->slots[i % list.slotsPerBlock];
}

// A list of KivTagRange pointers sorted by first number, with direct access
// to its slots.
struct KivTagRangeList {
  long size() const { return list.size(); }
  KivTagRange *at(long i) { return static_cast<KivTagRange *>(*index.slot(list, i)); }
  // Empties the list (the ranges are not freed).
  void clear();

  _KivBlockList list;
  KivTagBlockIndex index;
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
};

// Entry order: units (bytes as their unsigned values) compared over the full
// length, a shorter name first on a common prefix.
int kivTagEntryLess(void *a, void *b);
// True when the two entries have the same name.
bool kivTagEntrySameName(KivRTagEntry const *a, KivRTagEntry const *b);
// The hash of a name; 8-bit text hashes as its bytes widened to units.
uint32_t kivTagHash(unsigned short const *units, int32_t length);
uint32_t kivTagHash(unsigned char const *text, int32_t length);

// A hash index over the entries of a name space, beside its ordered set:
// the look-up by name. When it could not grow it is marked incomplete and
// the set answers instead.
struct KivTagIndex {
  struct Slot {
    uint32_t hash;
    KivRTagEntry *entry;  // null: free
  };

  KivTagIndex() : slots(nullptr), mask(0), used(0), complete(true) {}
  ~KivTagIndex();
  KivTagIndex(KivTagIndex const &) = delete;
  KivTagIndex &operator=(KivTagIndex const &) = delete;

  // The entry with key's name (key's hash set), or null.
  KivRTagEntry *find(KivRTagEntry const &key) const;
  // Adds an entry that is not in the index (its hash set).
  void add(KivRTagEntry *entry);

  Slot *slots;
  uint32_t mask;  // capacity - 1 (capacity a power of two), 0 without slots
  int32_t used;
  bool complete;
};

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
