/*
 * Runs the tag dictionary as a whole: it hands out tag numbers, keeps the sorted list of name
 * spaces and owns the ranges that map numbers back to entries. Names are added and looked up
 * through the current name space, which setNameSpace chooses or creates; numbers are resolved
 * through the manager's own range list, whichever name space they belong to. Numbers come from the
 * single counter _nextFree, which loaded tables can push forward. Public operations take the tags
 * lock and then call the unlocked helpers.
 */
#include <KivString.h>
#include <KivTagEntry.h>
#include <KivTagNameSpace.h>
#include <KivTagRange.h>

#include <cinttypes>

#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "text/KivRString.h"
#include "xml/KivRTagManager.h"

KIV_BRIDGE_DEFINE(KivTagManager)

namespace {

// Where the counter starts; a loaded table that reaches this number or beyond moves the counter
// past its own end.
constexpr int64_t kFirstFree = 0x40000;
constexpr int64_t kMaxTag = INT32_MAX;

// Name-space order: name, then URL; an empty handle counts as "".
int compareText(KivString const &a, KivString const &b) {
  KivRString *x = kivStringUnwrap(a);
  KivRString *y = kivStringUnwrap(b);
  int32_t const nx = x != nullptr ? x->size() : 0;
  int32_t const ny = y != nullptr ? y->size() : 0;
  int32_t const n = nx < ny ? nx : ny;
  for (int32_t i = 0; i < n; ++i) {
    unsigned short const u = x->units()[i], v = y->units()[i];
    if (u != v) return u < v ? -1 : 1;
  }
  // On a common prefix the shorter text sorts first, so "ab" comes before "abc".
  return nx == ny ? 0 : (nx < ny ? -1 : 1);
}

inline KivTagNameSpace *nameSpaceAt(_KivBlockList &list, long i) {
  return static_cast<KivTagNameSpace *>(*list.slotAt(i, nullptr, false));
}

inline KivRTagNameSpace *realOf(KivTagNameSpace const *handle) {
  KivRObject *object = handle != nullptr ? handle->getRealKivObj() : nullptr;
  return object != nullptr ? KivBridgeCore::asReal<KivRTagNameSpace>(object) : nullptr;
}

}  // namespace

KivRTagManager::KivRTagManager() : _current(nullptr), _nextFree(kFirstFree) {
  // The default name space: no name, no URL; current and first in the list.
  KivRTagNameSpace *ns = new KivRTagNameSpace(this, KivString(), KivString());
  if (ns == nullptr) return;
  KivTagNameSpace *handle = new KivTagNameSpace(ns);
  // Once the handle exists it is what must be freed on failure; without one, the bare name space
  // is deleted directly. Either way _current stays null, and add, nameToTag and loadTagTable then
  // answer 0.
  if (handle == nullptr || !_nameSpaces.setSize(1)) {
    if (handle != nullptr)
      handle->freeBridge();
    else
      delete ns;
    return;
  }
  *_nameSpaces.slotAt(0, nullptr, false) = handle;
  // This reference belongs to _current and is separate from the handle in the list; setNameSpace
  // and the destructor release it.
  ns->addRef();
  _current = ns;
}

// The order matters. Name spaces are detached first, so that they hold no pointers to ranges about
// to be deleted. The ranges go next, then the reference in _current, and last the list's own
// handles, through which the first loop reached the name spaces.
KivRTagManager::~KivRTagManager() {
  long const spaces = _nameSpaces.size();
  // Name spaces that outlive the manager keep their entries, number nothing
  // new and find no ranges.
  for (long i = 0; i < spaces; ++i)
    if (KivRTagNameSpace *ns = realOf(nameSpaceAt(_nameSpaces, i))) ns->_detach();
  // The ranges, with their references on entries and name spaces.
  long const ranges = _ranges.size();
  for (long i = 0; i < ranges; ++i) delete _ranges.at(i);
  _ranges.clear();
  if (_current != nullptr) _current->release();
  _current = nullptr;
  for (long i = 0; i < spaces; ++i) {
    KivTagNameSpace *handle = nameSpaceAt(_nameSpaces, i);
    if (handle != nullptr) handle->freeBridge();
  }
  _nameSpaces.setSize(0);
}

KivObject KivRTagManager::createAnother() { return KivTagManager(new KivRTagManager()); }

int KivRTagManager::equals(KivObject const &) { return 0; }

KivString KivRTagManager::toString() { return KivString(); }

long KivRTagManager::getTags() {
  kiv::NumberedLock lock(kivLockTags);
  return static_cast<long>(_nextFree);
}

// ---------------------------------------------------------------------------
// Unlocked helpers.

long KivRTagManager::_getNextRange(long n) {
  // With n = 0 one number must still be left, though none is reserved. For n = 0x800 the highest
  // start that fits is 0x7FFFF800, since 0x7FFFF800 + 0x7FF = 0x7FFFFFFF. The answer 0 can stand
  // for a refusal because the counter starts at 0x40000 and is not lowered.
  int64_t const need = n > 0 ? n : 1;
  if (n < 0 || n > kMaxTag || _nextFree + need - 1 > kMaxTag) {
    kivLogf(1, "KivTagManager: no %ld more tag numbers after 0x%" PRIx64 ": refused", n,
            static_cast<uint64_t>(_nextFree));
    return 0;
  }
  long const first = static_cast<long>(_nextFree);
  _nextFree += n;
  return first;
}

void KivRTagManager::_addRange(KivTagRange *range) {
  if (range != nullptr) kivTagRangeInsert(_ranges, range);
}

KivTagRange *KivRTagManager::_rangeOf(long tag) { return kivTagRangeFind(_ranges, tag); }

KivTagEntry *KivRTagManager::_entryOf(long tag) { return kivTagRangeGetEntry(_rangeOf(tag), tag); }

bool KivRTagManager::_overlaps(int64_t first, int64_t last) {
  long const n = _ranges.size();
  for (long i = 0; i < n; ++i) {
    KivTagRange *r = _ranges.at(i);
    // Both ends are inclusive: [10, 20] and [20, 30] overlap, [10, 20] and [21, 30] do not. Ranges
    // without bounds are passed over.
    if (r->bounded() && r->first <= last && first <= r->last) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Public operations, under the dictionary's lock.

long KivRTagManager::_add(KivRString *name, signed char const *text) {
  return _current != nullptr ? _current->_add(name, text) : 0;
}

KivString KivRTagManager::_tagToName(long tag) { return kivTagEntryGetName(_entryOf(tag)); }

long KivRTagManager::add(signed char *name) {
  kiv::NumberedLock lock(kivLockTags);
  return _add(nullptr, name);
}

long KivRTagManager::add(KivString const &name) {
  kiv::NumberedLock lock(kivLockTags);
  KivRString *s = kivStringUnwrap(name);
  return s != nullptr ? _add(s, nullptr) : 0;
}

void KivRTagManager::addRange(KivTagRange *range) {
  kiv::NumberedLock lock(kivLockTags);
  _addRange(range);
}

KivTagEntry *KivRTagManager::getEntry(long tag) {
  kiv::NumberedLock lock(kivLockTags);
  return _entryOf(tag);
}

long KivRTagManager::getNextRange(long n) {
  kiv::NumberedLock lock(kivLockTags);
  return _getNextRange(n);
}

// Registers a fixed block of numbers for the current name space; answers 1 when loaded and 0 when
// refused. The checks run before anything is changed, so a refused table leaves the counter and
// the lists as they were.
int KivRTagManager::loadTagTable(long first, long last, long count, KivTagTable *table) {
  kiv::NumberedLock lock(kivLockTags);
  if (_current == nullptr) return 0;
  // A table must fit its block, and its block the 32-bit numbers (first =
  // last = 0 would read as a range without bounds).
  if (first > last || first < INT32_MIN || last > kMaxTag || (first == 0 && last == 0) ||
      count < 0 || count > last - first + 1 || (table == nullptr && count > 0)) {
    kivLogf(1, "KivTagManager: table [0x%lx, 0x%lx] of %ld names is not valid: not loaded", first,
            last, count);
    return 0;
  }
  if (_overlaps(first, last)) {
    kivLogf(1, "KivTagManager: table [0x%lx, 0x%lx] overlaps a registered block: not loaded", first,
            last);
    return 0;
  }
  KivTagRange *range = new KivTagRange(KivTagNameSpace(_current), first, last);
  if (range == nullptr) return 0;
  if (range->entries == nullptr || !range->entries->setSize(count)) {
    delete range;
    return 0;
  }
  // Later dynamic blocks must start after this one. From 0x40000, a table ending at 0x40010 moves
  // the counter to 0x40011, while one ending at 0x100 leaves it alone. A table ending at
  // 0x7FFFFFFF leaves it at 0x80000000, which 64 bits can hold and _getNextRange then refuses.
  if (_nextFree <= last) _nextFree = static_cast<int64_t>(last) + 1;
  KivRTagNameSpace *ns = _current;
  ns->_setRange(range);

  // Entry i is number first + i. A null name reserves its number; a known
  // name keeps its number and leaves the slot unnamed.
  _KivBlockNode *node = nullptr;
  for (long i = 0; i < count; ++i) {
    _KivBlockNode *next = nullptr;
    void **slot = range->entries->slotAt(i, nullptr, false, node, &next);
    node = next;
    signed char const *name = reinterpret_cast<signed char const *>(table[i]);
    if (name == nullptr) continue;
    // This also catches a name repeated within the table: the first occurrence gets its number,
    // later ones leave empty slots.
    if (ns->_findName(name) != nullptr) continue;
    KivString text(reinterpret_cast<char const *>(name));
    KivRString *s = kivStringUnwrap(text);
    if (s == nullptr) continue;
    KivRTagEntry *entry = new KivRTagEntry();
    if (entry == nullptr) continue;
    // Name and number must both be set before _insert, because the index copies them into its
    // slot.
    entry->_own(s);
    entry->_setTag(first + i);
    KivTagEntry *handle = new KivTagEntry(entry);
    if (handle == nullptr) {
      delete entry;
      continue;
    }
    *slot = handle;
    ns->_insert(entry);
  }
  // Counts reserved and skipped slots too, so that first + count is the number after the table's
  // last position.
  range->count = static_cast<int32_t>(count);
  if (range->nameSpace.getRealObj() == nullptr) {
    ns->_setRange(nullptr);
    delete range;
    return 0;
  }
  _addRange(range);
  ns->_addRange(range);
  return 1;
}

long KivRTagManager::nameToTag(KivString const &name) {
  kiv::NumberedLock lock(kivLockTags);
  return _current != nullptr ? _current->_lookUp(kivStringUnwrap(name)) : 0;
}

KivTagNameSpace KivRTagManager::setNameSpace(KivString const &name, KivString const &url) {
  kiv::NumberedLock lock(kivLockTags);
  long lo = 0, hi = _nameSpaces.size();
  while (lo < hi) {
    long mid = lo + (hi - lo) / 2;
    KivRTagNameSpace *ns = realOf(nameSpaceAt(_nameSpaces, mid));
    // A slot without a real name space sorts below everything, which moves the search to its
    // right.
    int c = ns == nullptr ? -1 : compareText(ns->_getName(), name);
    if (c == 0) c = compareText(ns->_getURL(), url);
    if (c == 0) {
      lo = hi = mid;
      break;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  KivRTagNameSpace *chosen = nullptr;
  long const n = _nameSpaces.size();
  // lo is now either the match or the place to insert, which may be the end of the list. Comparing
  // again tells the two apart.
  if (lo < n) {
    KivRTagNameSpace *ns = realOf(nameSpaceAt(_nameSpaces, lo));
    if (ns != nullptr && compareText(ns->_getName(), name) == 0 &&
        compareText(ns->_getURL(), url) == 0)
      chosen = ns;
  }
  if (chosen == nullptr) {
    KivRTagNameSpace *ns = new KivRTagNameSpace(this, name, url);
    if (ns == nullptr) return KivTagNameSpace();
    KivTagNameSpace *handle = new KivTagNameSpace(ns);
    if (handle == nullptr) {
      delete ns;
      return KivTagNameSpace();
    }
    if (!_nameSpaces.setSize(n + 1)) {
      handle->freeBridge();
      return KivTagNameSpace();
    }
    // Opens a gap at lo so that the list stays sorted, as the binary search above requires. With
    // three name spaces and lo = 1, slots 1 and 2 move to 2 and 3.
    _nameSpaces.moveSlots(lo, lo + 1, n - lo);
    *_nameSpaces.slotAt(lo, nullptr, false) = handle;
    chosen = ns;
  }
  // The new reference is taken before the old one is released, since chosen may already be the
  // current name space.
  chosen->addRef();
  if (_current != nullptr) _current->release();
  _current = chosen;
  return KivTagNameSpace(chosen);
}

KivString KivRTagManager::tagToName(long tag) {
  kiv::NumberedLock lock(kivLockTags);
  return _tagToName(tag);
}
