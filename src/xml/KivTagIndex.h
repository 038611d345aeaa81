// KivTagIndex: a hash index over the entries of a name space, beside its
// ordered set: the look-up by name. When it could not grow it stops (it is
// no longer complete) and the set answers instead.
//
// A slot keeps what a look-up needs (the name's hash, the number and a copy
// of the name's units in the index's own dense store), so that a hit reads
// neither the entry nor its string. The entry pointers sit in an array of
// their own, beside the slots. An entry whose name or number changes tells
// its index first (KivRTagEntry::_unindex): its slot then answers through
// the entry, as the entry is now.
#ifndef KIV_XML_KIVTAGINDEX_H
#define KIV_XML_KIVTAGINDEX_H

#include <cstdint>

#include "text/KivUnits.h"
#include "xml/KivRTagEntry.h"
#include "xml/KivTagKey.h"

class KivTagIndex {
 public:
  KivTagIndex()
      : slots(nullptr),
        entries(nullptr),
        units(nullptr),
        unitsUsed(0),
        unitsCapacity(0),
        mask(0),
        used(0),
        _complete(true) {}
  ~KivTagIndex();
  KivTagIndex(KivTagIndex const &) = delete;
  KivTagIndex &operator=(KivTagIndex const &) = delete;

  // False once the index could not grow: it then answers nothing.
  bool complete() const { return _complete; }
  // Stops the index as if it could not grow (the set answers from then on).
  void stop() { _complete = false; }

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

 private:
  struct Slot {
    uint32_t hash;
    int32_t length;  // of the copied name; kFree, or kAsk: compare the entry
    int32_t tag;
    uint32_t name;  // position of the copy in units
  };
  static constexpr int32_t kFree = INT32_MIN;
  static constexpr int32_t kAsk = -1;

  // The slot of key's name, or -1.
  inline long slotOf(KivTagKeyView const &key) const;

  Slot *slots;
  KivRTagEntry **entries;  // entries[i] belongs to slots[i]
  unsigned short *units;   // the copied names
  uint32_t unitsUsed;
  uint32_t unitsCapacity;
  uint32_t mask;  // capacity - 1 (capacity a power of two), 0 without slots
  int32_t used;
  bool _complete;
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
      if (kivUnitsMatch(copy, key.units, s.length)) return i;
      continue;
    }
    int32_t k = 0;
    while (k < s.length && copy[k] == key.text[k]) ++k;
    if (k == s.length) return i;
  }
}

inline KivRTagEntry *KivTagIndex::find(KivRTagEntry const &key) const {
  long const i = slotOf(key._view());
  return i < 0 ? nullptr : entries[i];
}

inline bool KivTagIndex::findTag(KivTagKeyView const &key, long *tag) const {
  long const i = slotOf(key);
  if (i < 0) return false;
  *tag = slots[i].length == kAsk ? entries[i]->_tag : slots[i].tag;
  return true;
}

inline bool KivTagIndex::findTag(KivRTagEntry const &key, long *tag) const {
  return findTag(key._view(), tag);
}

#endif
