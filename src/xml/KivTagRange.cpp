/*
 * Files tag entries under ranges of consecutive numbers and finds them again in two steps:
 * kivTagRangeFind picks the range that holds a number, then kivTagRangeGetEntry turns the number
 * into a slot of that range. The ranges sit in a block list ordered by first number, an order that
 * kivTagRangeInsert keeps. Lookups prefer a flat copy of the range pointers; inserting and
 * clearing only mark it stale, and ranges() rebuilds it at the next lookup.
 */
#include <KivMemory.h>
#include <KivTagEntry.h>

#include "xml/KivRTagRange.h"

KivTagRange::KivTagRange(KivTagNameSpace const &ns, long f, long l)
    : count(0),
      last(static_cast<int32_t>(l)),
      first(static_cast<int32_t>(f)),
      nameSpace(ns),
      entries(new _KivBlockList()) {}

KivTagRange::~KivTagRange() {
  if (entries == nullptr) return;
  // Each slot holds a heap entry handle of this range.
  _KivBlockNode *node = nullptr;
  long const n = entries->size();
  for (long i = 0; i < n; ++i) {
    _KivBlockNode *next = nullptr;
    void **slot = entries->slotAt(i, nullptr, false, node, &next);
    node = next;
    if (*slot != nullptr) static_cast<KivTagEntry *>(*slot)->freeBridge();
    *slot = nullptr;
  }
  delete entries;
}

// ---------------------------------------------------------------------------
// Block indexes.

KivTagBlockIndex::~KivTagBlockIndex() { kivFree(nodes); }

void KivTagBlockIndex::reset() {
  kivFree(nodes);
  nodes = nullptr;
  count = 0;
}

void KivTagBlockIndex::refresh(_KivBlockList &list) {
  reset();
  if (list.blockCount <= 0) return;
  nodes = static_cast<_KivBlockNode **>(
      kivAlloc(static_cast<size_t>(list.blockCount) * sizeof(_KivBlockNode *)));
  // Without memory the index is left as reset() makes it: no nodes and a count of 0.
  if (nodes == nullptr) return;
  int32_t k = 0;
  for (_KivBlockNode *n = list.head; n != nullptr && k < list.blockCount; n = n->next)
    nodes[k++] = n;
  count = k;
}

// ---------------------------------------------------------------------------
// Sorted range lists.

namespace {

inline KivTagRange *rangeAt(KivTagRangeList &list, long i) {
  return static_cast<KivTagRange *>(*list.index.slot(list.list, i));
}

}  // namespace

long kivTagRangeLowerBound(KivTagRangeList &list, long first) {
  long lo = 0, hi = list.list.size();
  while (lo < hi) {
    long mid = lo + (hi - lo) / 2;
    if (rangeAt(list, mid)->first < first)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool kivTagRangeInsert(KivTagRangeList &list, KivTagRange *range) {
  long const n = list.list.size();
  long const at = kivTagRangeLowerBound(list, range->first);
  // Both refusals come before any slot is written, so after false the list does not hold range and
  // it stays with the caller.
  if (at < n && rangeAt(list, at)->first == range->first) return false;
  if (!list.list.setSize(n + 1)) return false;
  // Opens the gap: adding 20 to 10, 30 gives at = 1 and moves one slot, that of 30, from 1 to 2.
  list.list.moveSlots(at, at + 1, n - at);
  *list.index.slot(list.list, at) = range;
  list.flatStale = true;
  return true;
}

void KivTagRangeList::clear() {
  list.setSize(0);
  index.reset();
  flatStale = true;
}

KivTagRangeList::~KivTagRangeList() { kivFree(flat); }

KivTagRange *const *KivTagRangeList::ranges() {
  if (!flatStale) return flat;
  kivFree(flat);
  flat = nullptr;
  flatSize = 0;
  long const n = list.size();
  if (n > 0) {
    flat = static_cast<KivTagRange **>(kivAlloc(static_cast<size_t>(n) * sizeof(KivTagRange *)));
    // flatStale stays true here, so the next call tries again; kivTagRangeFind searches the block
    // list meanwhile.
    if (flat == nullptr) return nullptr;
    for (long i = 0; i < n; ++i) flat[i] = rangeAt(*this, i);
    flatSize = n;
  }
  flatStale = false;
  return flat;
}

namespace {

// The number of ranges (of n, read through at) whose first number is not
// above tag.
template <class At>
long rangesFrom(At at, long n, long tag) {
  long lo = 0, hi = n;
  while (lo < hi) {
    long mid = lo + (hi - lo) / 2;
    // Equality moves right here, unlike in kivTagRangeLowerBound: for first numbers 10, 20, 30 and
    // the number 20 this gives 2, the lower bound 1.
    if (at(mid)->first <= tag)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

KivTagRange *kivTagRangeFind(KivTagRangeList &list, long tag) {
  // The last range whose first number is not above tag; read from the flat
  // array when there is one.
  KivTagRange *range = nullptr;
  if (KivTagRange *const *flat = list.ranges()) {
    long const n = rangesFrom([flat](long i) { return flat[i]; }, list.flatSize, tag);
    if (n > 0) range = flat[n - 1];
  } else {
    long const n = rangesFrom([&list](long i) { return rangeAt(list, i); }, list.list.size(), tag);
    if (n > 0) range = rangeAt(list, n - 1);
  }
  return range != nullptr && range->holds(tag) ? range : nullptr;
}

KivTagEntry *kivTagRangeGetEntry(KivTagRange *range, long tag) {
  if (range == nullptr || !range->holds(tag) || range->entries == nullptr) return nullptr;
  // A number can belong to the range and still have no entry: with first 100, last 120 and count
  // 5, 103 reads slot 3, while 110 gives 10 and so null.
  long const i = tag - range->first;
  if (i >= range->count || i >= range->entries->size()) return nullptr;
  return static_cast<KivTagEntry *>(*range->index.slot(*range->entries, i));
}
