// The dictionary's side of KivTagRange (include/KivTagRange.h): direct
// access to block-list slots, sorted lists of ranges and the look-ups
// through them. Unlocked, like every helper of the dictionary (see
// src/xml/KivRTagManager.h).
#ifndef KIV_XML_KIVRTAGRANGE_H
#define KIV_XML_KIVRTAGRANGE_H

#include <KivTagRange.h>

#include <cstdint>

#include "collections/_KivBlockList.h"

class KivTagEntry;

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

// Range lists: the position of the first range whose first number is not
// below first (the size when none).
long kivTagRangeLowerBound(KivTagRangeList &list, long first);
// Inserts range at its sorted place; false when a range with its first
// number is there already.
bool kivTagRangeInsert(KivTagRangeList &list, KivTagRange *range);
// The range of list that holds tag, or null.
KivTagRange *kivTagRangeFind(KivTagRangeList &list, long tag);

// The entry handle of number tag in range (owned by the range), or null.
KivTagEntry *kivTagRangeGetEntry(KivTagRange *range, long tag);

#endif
