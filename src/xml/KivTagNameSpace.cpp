/*
 * Interns names for one name space: a name is looked up through the shared search key _key, and an
 * unknown one gets an entry numbered from the current range. A full or absent range is replaced by
 * a fresh block from the manager. Entries sit both in an ordered set and in a hash index, and the
 * set answers once the index is no longer complete. Because _key is shared state, the helpers rely
 * on their caller holding the tags lock.
 */
#include <KivString.h>
#include <KivTagEntry.h>
#include <KivTagRange.h>

#include "core/KivInstanceHooks.h"
#include "core/KivSlots.h"
#include "text/KivRString.h"
#include "xml/KivRTagManager.h"
#include "xml/KivRTagNameSpace.h"

KIV_BRIDGE_DEFINE(KivTagNameSpace)

namespace {

// Dynamic blocks are this wide.
constexpr long kBlockWidth = 0x800;

}  // namespace

KivRTagNameSpace::KivRTagNameSpace()
    : _manager(nullptr),
      _current(nullptr),
      _entries(kivTagEntryLess),
      _key(KivRTagEntry::InPlace()) {}

KivRTagNameSpace::KivRTagNameSpace(KivRTagManager *manager, KivString const &name,
                                   KivString const &url)
    : KivRTagNameSpace() {
  _manager = manager;
  _name = name;
  _url = url;
}

KivRTagNameSpace::~KivRTagNameSpace() {
  // Must come before the releases below: detach writes to the entries, and a release may drop the
  // last reference. Entries that live on no longer point to this index.
  _index.detach();
  // The set's references on its entries.
  if (_entries.valid()) {
    for (_KivOrderedSetIter it = _entries.begin(); it != _entries.end(); ++it)
      static_cast<KivRTagEntry *>(*it)->release();
  }
  _entries.clear();
}

KivObject KivRTagNameSpace::createAnother() { return KivTagNameSpace(new KivRTagNameSpace()); }

int KivRTagNameSpace::equals(KivObject const &) { return 0; }

KivString KivRTagNameSpace::toString() { return KivString(); }

// ---------------------------------------------------------------------------
// Unlocked helpers.

KivRTagEntry *KivRTagNameSpace::_findName(signed char const *text) {
  // The key refers to the caller's text without owning it, so it is unborrowed before returning.
  _key._borrow(text);
  KivRTagEntry *known = _find();
  _key._unborrow();
  return known;
}

KivRTagEntry *KivRTagNameSpace::_find() {
  if (_index.complete()) return _index.find(_key);
  if (!_entries.valid()) return nullptr;
  _KivOrderedSetIter it = _entries.find(&_key);
  return it == _entries.end() ? nullptr : static_cast<KivRTagEntry *>(*it);
}

bool KivRTagNameSpace::_findTag(long *tag) {
  if (_index.complete()) return _index.findTag(_key, tag);
  KivRTagEntry *found = _find();
  if (found == nullptr) return false;
  *tag = found->_getTag();
  return true;
}

long KivRTagNameSpace::_lookUp(KivRString *name) {
  if (name == nullptr) return 0;
  _key._borrow(name);
  long tag = 0;
  bool const found = _findTag(&tag);
  _key._unborrow();
  return found ? tag : 0;
}

KivTagRange *KivRTagNameSpace::_newRange() {
  if (_manager == nullptr) return nullptr;
  long const first = _manager->_getNextRange(kBlockWidth);
  if (first == 0) return nullptr;
  // The bounds are inclusive: a block from 0x40000 ends at 0x407FF, and the next one can start at
  // 0x40800.
  KivTagRange *range = new KivTagRange(KivTagNameSpace(this), first, first + kBlockWidth - 1);
  if (range == nullptr) return nullptr;
  if (range->entries == nullptr) {
    delete range;
    return nullptr;
  }
  // Both lists need the range: this name space resolves its own numbers through _ranges, the
  // manager any number through its list.
  _addRange(range);
  _manager->_addRange(range);
  return range;
}

void KivRTagNameSpace::_addRange(KivTagRange *range) {
  if (range != nullptr) kivTagRangeInsert(_ranges, range);
}

bool KivRTagNameSpace::_insert(KivRTagEntry *entry) {
  if (!_entries.valid()) return false;
  // This is the set's own reference, given back at once when the set does not take the entry and
  // otherwise released by the destructor.
  entry->addRef();
  if (_entries.insert_unique(entry) == 0) {
    entry->release();
    return false;
  }
  // Follows the set insertion, so the index holds no entry that the set lacks and the set can take
  // over at any time.
  _index.add(entry);
  if (kivInstanceNameTableOn()) {
    KivTagKeyView const name = entry->_view();
    if (name.units != nullptr) KivDebuggerAddName(name.units, name.length, entry->_getTag());
  }
  return true;
}

// Callers pass either a string or 8-bit text, with null for the other. 8-bit text is looked up as
// it stands and widened to a string just for a new name.
long KivRTagNameSpace::_add(KivRString *name, signed char const *text) {
  if (name == nullptr && text == nullptr) return 0;
  if (text != nullptr)
    _key._borrow(text);
  else
    _key._borrow(name);
  long tag = 0;
  bool const found = _findTag(&tag);
  _key._unborrow();
  if (found) return tag;

  // A new entry, with its own string.
  KivString widened;
  if (text != nullptr) {
    widened = KivString(reinterpret_cast<char const *>(text));
    name = kivStringUnwrap(widened);
    if (name == nullptr) return 0;
  }
  KivTagEntry *handle = nullptr;
  {
    KivRTagEntry *entry = new KivRTagEntry();
    if (entry == nullptr) return 0;
    entry->_own(name);
    handle = new KivTagEntry(entry);
    if (handle == nullptr) {
      delete entry;
      return 0;
    }
  }
  KivRTagEntry *entry = static_cast<KivRTagEntry *>(handle->getRealKivObj());

  // The current range numbers it; a full one hands over to a new block.
  KivTagRange *range = _current != nullptr ? _current : _newRange();
  if (range != nullptr && (!range->bounded() || range->entries == nullptr ||
                           range->count > static_cast<int64_t>(range->last) - range->first))
    range = _newRange();
  if (range == nullptr) {
    handle->freeBridge();
    return 0;
  }
  void **slot = range->entries->slotAt(range->count, nullptr, true);
  // No slot was made for the entry, so the handle is freed and count stays put; the number remains
  // unused.
  if (range->entries->size() <= range->count) {
    handle->freeBridge();
    return 0;
  }
  // The number is the entry's position in its range: with first 0x40000 and count 3 it is 0x40003.
  // It is set before _insert, which passes it on to the index.
  entry->_setTag(range->first + range->count);
  *slot = handle;
  ++range->count;
  _current = range;
  tag = entry->_getTag();
  // The number is handed out either way; without the set entry the name is
  // found again only by number.
  _insert(entry);
  return tag;
}

// Afterwards known names still give their numbers, but a new name gets none, since _newRange needs
// a manager.
void KivRTagNameSpace::_detach() {
  _manager = nullptr;
  _current = nullptr;
  _ranges.clear();
}

// ---------------------------------------------------------------------------
// Public operations, under the dictionary's lock.

long KivRTagNameSpace::add(signed char *name, int) {
  kiv::NumberedLock lock(kivLockTags);
  return _add(nullptr, name);
}

long KivRTagNameSpace::add(KivString const &name) {
  kiv::NumberedLock lock(kivLockTags);
  KivRString *s = kivStringUnwrap(name);
  return s != nullptr ? _add(s, nullptr) : 0;
}

void KivRTagNameSpace::addRange(KivTagRange *range) {
  kiv::NumberedLock lock(kivLockTags);
  _addRange(range);
}

KivTagEntry *KivRTagNameSpace::getEntry(long tag) {
  kiv::NumberedLock lock(kivLockTags);
  // Searches this name space's ranges alone; the manager's getEntry covers those of all name
  // spaces.
  return kivTagRangeGetEntry(kivTagRangeFind(_ranges, tag), tag);
}

KivString KivRTagNameSpace::getName() {
  kiv::NumberedLock lock(kivLockTags);
  return _name;
}

KivString KivRTagNameSpace::getURL() {
  kiv::NumberedLock lock(kivLockTags);
  return _url;
}

long KivRTagNameSpace::nameToTag(KivString const &name) {
  kiv::NumberedLock lock(kivLockTags);
  return _lookUp(kivStringUnwrap(name));
}

void KivRTagNameSpace::setRange(KivTagRange *range) {
  kiv::NumberedLock lock(kivLockTags);
  // Changes where the next new name is numbered; it does not add the range to _ranges, which is
  // addRange's work.
  _current = range;
}

KivString KivRTagNameSpace::tagToName(long tag) {
  kiv::NumberedLock lock(kivLockTags);
  return kivTagEntryGetName(kivTagRangeGetEntry(kivTagRangeFind(_ranges, tag), tag));
}
