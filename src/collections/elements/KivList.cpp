// Lists: entries with view flags, raw and visible positions, clones and the
// parent collection.
#include <KivCollection.h>
#include <KivDOMNode.h>
#include <KivDispatcher.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>

#include <new>

#include "collections/elements/KivListEntriesHandler.h"
#include "collections/elements/KivListUpper.h"
#include "collections/elements/KivRList.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivWalkGuard.h"

KIV_BRIDGE_DEFINE(KivList)

namespace {

// Tag of the child that gives the first visible position of applyResults.
constexpr long kivTagStart = 0x400CD;

// The visible elements of a list, each held by one reference, for a step
// that changes the list while it reads them.
class Snapshot {
 public:
  explicit Snapshot(KivRList *list) : _items{nullptr, nullptr, nullptr}, _ok(true) {
    long const n = list->size();
    for (long p = 0; p < n; ++p) {
      KivRObject *r = list->elementAt(p).getRealKivObj();
      if (r == nullptr) continue;
      r->addRef();
      void *item = r;
      if (!_KivVoidPtrVector::push_back(&_items, item)) {
        r->release();
        _ok = false;
        return;
      }
    }
  }
  ~Snapshot() {
    for (void **p = _items.begin; p != _items.end; ++p) static_cast<KivRObject *>(*p)->release();
    _KivVoidPtrVector::free(&_items);
  }
  Snapshot(Snapshot const &) = delete;
  Snapshot &operator=(Snapshot const &) = delete;

  // False when the copy could not be made whole.
  bool ok() const { return _ok; }
  long count() const { return static_cast<long>(_items.size()); }
  KivDOMElement at(long k) const {
    return kivDOMHandle<KivDOMElement>(static_cast<KivRObject *>(_items.begin[k]));
  }

 private:
  _KivVoidPtrVector _items;
  bool _ok;
};

long clampPosition(long i, long size) { return i < 0 ? 0 : (i > size ? size : i); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and class functions.

KivRList::KivRList()
    : KivRDOMElement(kivClassList),
      _entries{nullptr, nullptr, nullptr},
      _viewHidden(0),
      _visibleCount(0),
      _cursorVisible(-1),
      _cursorRaw(-1),
      _changes(0),
      _reader(nullptr) {}

KivRList::~KivRList() {
  // A reading that a failed run never ended: the parser has put back the
  // handler it held when the run began.
  delete _reader;
  _reader = nullptr;
  // The vector is emptied before any element goes: an element's destruction
  // that reaches the list finds no entries.
  _KivVoidPtrVector old = _entries;
  _entries = _KivVoidPtrVector{nullptr, nullptr, nullptr};
  _entriesChanged();
  for (void **p = old.begin; p != old.end; ++p) delete static_cast<KivRListEntry *>(*p);
  _KivVoidPtrVector::free(&old);
}

KivObject KivRList::createAnother() { return KivObject(new KivRList()); }
long KivRList::getKivClassID() { return kivClassList; }
int KivRList::isOfType(long classID) {
  return classID == kivClassList ? 1 : KivRDOMElement::isOfType(classID);
}
int KivRList::hasChildNodes() { return 1; }

void KivRList::_entriesChanged() {
  ++_changes;
  _viewChanged();
}

void KivRList::_viewChanged() {
  _visibleCount = -1;
  _cursorVisible = -1;
  _cursorRaw = -1;
}

// ---------------------------------------------------------------------------
// Positions.

long KivRList::_rawPosition(long i) {
  if (i < 0 || (_visibleCount >= 0 && i >= _visibleCount)) return -1;
  long const n = getSize();
  if (_cursorRaw >= 0 && i == _cursorVisible) return _cursorRaw;
  long v = -1;  // visible position of raw position r
  long r = -1;
  if (_cursorRaw >= 0 && i < _cursorVisible && _cursorVisible - i < i) {
    // Nearer the pair than the first entry: walk back from it.
    v = _cursorVisible;
    for (r = _cursorRaw - 1; r >= 0; --r) {
      if (_isVisible(_rawEntry(r)) && --v == i) {
        _cursorVisible = v;
        _cursorRaw = r;
        return r;
      }
    }
    return -1;
  }
  if (_cursorRaw >= 0 && i > _cursorVisible) {
    v = _cursorVisible;
    r = _cursorRaw;
  }
  for (++r; r < n; ++r) {
    if (_isVisible(_rawEntry(r)) && ++v == i) {
      _cursorVisible = v;
      _cursorRaw = r;
      return r;
    }
  }
  _visibleCount = v + 1;
  return -1;
}

KivRListEntry *KivRList::_getEntry(long i) { return _rawEntry(_rawPosition(i)); }

long KivRList::size() {
  if (_visibleCount < 0) {
    long count = 0;
    for (void **p = _entries.begin; p != _entries.end; ++p)
      if (_isVisible(static_cast<KivRListEntry *>(*p))) ++count;
    _visibleCount = count;
  }
  return _visibleCount;
}

KivRObject *KivRList::_acceptable(KivDOMElement const &e) {
  KivRObject *r = e.getRealKivObj();
  return r == static_cast<KivRObject *>(this) ? nullptr : r;
}

int KivRList::_insert(long i, KivRObject *object) {
  KivRListEntry *entry = new KivRListEntry();
  if (entry == nullptr) return 0;
  entry->setObject(object);
  void *item = entry;
  long const n = getSize();
  bool const stored =
      i >= n ? _KivVoidPtrVector::push_back(&_entries, item)
             : _KivVoidPtrVector::insert(&_entries, _entries.begin + i, item) != nullptr;
  if (!stored) {
    delete entry;
    return 0;
  }
  _entriesChanged();
  return 1;
}

// ---------------------------------------------------------------------------
// Adding.

int KivRList::add(long index, KivDOMElement const &element) {
  KivRObject *object = _acceptable(element);
  if (object == nullptr) return 0;
  return _insert(clampPosition(index, getSize()), object);
}

int KivRList::add(KivDOMElement const &element) { return add(getSize(), element); }

int KivRList::addAll(long index, KivList const &other) {
  long const at = clampPosition(index, getSize());
  int r = 1;
  if (other.getRealKivObj() == static_cast<KivRObject *>(this)) {
    // Read while adding, this list would grow as fast as it is read.
    Snapshot items(this);
    if (!items.ok()) return 0;
    for (long k = 0; r != 0 && k < items.count(); ++k) r = add(at + k, items.at(k));
    return r;
  }
  // Another list is read again at every step (a list that grows while read
  // gives its new elements too).
  for (long j = 0; r != 0 && j < other.size(); ++j) r = add(at + j, other.elementAt(j));
  return r;
}

int KivRList::addAll(KivList const &other) { return addAll(getSize(), other); }

int KivRList::addElement(KivDOMElement const &element) { return add(element); }

void KivRList::insertElementAt(KivDOMElement const &element, long index) { add(index, element); }

// ---------------------------------------------------------------------------
// Reading.

long KivRList::capacity() { return size(); }
void KivRList::ensureCapacity(long) {}
void KivRList::setSize(long) {}
void KivRList::trimToSize() {}
int KivRList::isEmpty() { return size() == 0 ? 1 : 0; }

KivDOMElement KivRList::elementAt(long index) {
  KivRListEntry *entry = _getEntry(index);
  return entry != nullptr ? kivDOMHandle<KivDOMElement>(entry->getObject()) : KivDOMElement();
}

KivDOMElement KivRList::firstElement() { return elementAt(0); }

KivDOMElement KivRList::lastElement() {
  long const n = size();
  return n == 0 ? KivDOMElement() : elementAt(n - 1);
}

long KivRList::indexOf(KivDOMElement const &element, long start) {
  KivRObject *target = element.getRealKivObj();
  if (target == nullptr) return -1;
  for (long p = start < 0 ? 0 : start; p < size(); ++p)
    if (elementAt(p).getRealKivObj() == target) return p;
  return -1;
}

long KivRList::indexOf(KivDOMElement const &element) { return indexOf(element, 0); }

long KivRList::lastIndexOf(KivDOMElement const &element, long start) {
  long const n = size();
  KivRObject *target = element.getRealKivObj();
  if (n == 0 || start < 1 || target == nullptr) return -1;
  for (long p = (start < n ? start : n) - 1; p >= 0; --p)
    if (elementAt(p).getRealKivObj() == target) return p;
  return -1;
}

long KivRList::lastIndexOf(KivDOMElement const &element) { return lastIndexOf(element, size()); }

int KivRList::contains(KivDOMElement const &element) { return indexOf(element) >= 0 ? 1 : 0; }

int KivRList::containsAll(KivList const &other) {
  for (long j = 0; j < other.size(); ++j)
    if (contains(other.elementAt(j)) == 0) return 0;
  return 1;
}

KivList KivRList::subList(long from, long to) {
  KivList list(getObject(kivClassList));
  if (kivDOMReal<KivRList>(list) == nullptr) {
    // No list class in the factory (before start-up): a plain list.
    list = kivDOMHandle<KivList>(new KivRList());
    list.setService(getService());
  }
  long const end = to < size() ? to : size();
  for (long p = from < 0 ? 0 : from; p < end; ++p) list.add(elementAt(p));
  return list;
}

KivList KivRList::readNext(long) { return KivList(); }
KivList KivRList::readPrevious(long) { return KivList(); }

// ---------------------------------------------------------------------------
// Removing and replacing.

int KivRList::remove(long index) {
  if (index < 0 || index >= getSize()) return 0;
  auto *entry = static_cast<KivRListEntry *>(_entries.begin[index]);
  _KivVoidPtrVector::erase(&_entries, _entries.begin + index);
  _entriesChanged();
  delete entry;  // the element goes last: the list is whole by then
  return 1;
}

int KivRList::remove(KivDOMElement const &element) {
  long const raw = _rawPosition(indexOf(element));
  return raw >= 0 ? remove(raw) : 0;
}

int KivRList::removeElementAt(long index) { return remove(index); }
int KivRList::removeElement(KivDOMElement const &element) { return remove(element); }

void KivRList::clear() {
  for (long i = getSize() - 1; i >= 0; --i) remove(i);
}

void KivRList::removeAll() { clear(); }

int KivRList::removeAll(KivList const &other) {
  int r = 1;
  if (other.getRealKivObj() == static_cast<KivRObject *>(this)) {
    Snapshot items(this);
    if (!items.ok()) return 0;
    for (long k = 0; r != 0 && k < items.count(); ++k) r = remove(items.at(k));
    return r;
  }
  for (long j = 0; r != 0 && j < other.size(); ++j) r = remove(other.elementAt(j));
  return r;
}

void KivRList::removeRange(long from, long to) {
  if (to <= from) return;
  long const last = getSize() - 1;
  long const low = from < -1 ? -1 : from;
  for (long p = to < last ? to : last; p > low; --p) remove(p);
}

void KivRList::retainAll(KivList const &other) {
  for (long i = getSize() - 1; i >= 0; --i) {
    KivRListEntry *entry = _rawEntry(i);
    if (entry == nullptr) continue;
    if (other.indexOf(kivDOMHandle<KivDOMElement>(entry->getObject())) < 0) remove(i);
  }
}

void KivRList::setElementAt(KivDOMElement const &element, long index) {
  KivRObject *object = _acceptable(element);
  if (object == nullptr) return;
  KivRListEntry *entry = _getEntry(index);
  if (entry == nullptr) return;
  ++_changes;  // positions and flags stay: the view holds
  entry->setObject(object);
}

void KivRList::applyResults(KivList &results) {
  if (results.getRealObj() == nullptr) return;
  long const start = get(kivTagStart).getInteger();
  for (long i = start;; ++i) {
    KivDOMElement e = results.elementAt(i);
    if (e.getRealObj() == nullptr) break;
    if (i < size())
      setElementAt(e, i);
    else
      add(e);
  }
}

// ---------------------------------------------------------------------------
// View flags.

void KivRList::collapseElementAt(long index) {
  if (KivRListEntry *entry = _getEntry(index)) entry->collapse();
}
void KivRList::expandElementAt(long index) {
  if (KivRListEntry *entry = _getEntry(index)) entry->expand();
}
void KivRList::hideElementAt(long index) {
  if (KivRListEntry *entry = _rawEntry(index)) {
    entry->hide();
    _viewChanged();
  }
}
void KivRList::unhideElementAt(long index) {
  if (KivRListEntry *entry = _rawEntry(index)) {
    entry->unhide();
    _viewChanged();
  }
}

void KivRList::viewHidden(int on) {
  _viewHidden = on;
  _viewChanged();
}

int KivRList::_rawFlag(long index, uint32_t mask) const {
  KivRListEntry const *entry = _rawEntry(index);
  return entry != nullptr ? static_cast<int>(entry->flags() & mask) : 0;
}

int KivRList::isHidden(long index) { return _rawFlag(index, KivRListEntry::kivHidden); }
int KivRList::isFiltered(long index) { return _rawFlag(index, KivRListEntry::kivFiltered); }
int KivRList::hasChildren(long index) { return _rawFlag(index, KivRListEntry::kivHasChildren); }
int KivRList::isRootMost(long index) { return _rawFlag(index, KivRListEntry::kivRootMost); }

// One pass from the last raw position to the first, the size read again at
// each step: a filter whose passes changes the list is survived. The flag
// is set only on an entry that still holds the element asked about.
void KivRList::filter(KivFilter const &filter) {
  for (long p = getSize() - 1; p >= 0; p = p - 1 < getSize() ? p - 1 : getSize() - 1) {
    KivRListEntry *entry = _rawEntry(p);
    KivRObject *object = entry != nullptr ? entry->getObject() : nullptr;
    if (object == nullptr) continue;
    // A plain handle on the entry's element (not its outer handle) holds it
    // while the filter runs.
    KivDOMElement const target(static_cast<KivBridgeToObject *>(object));
    int const passes = kivListFilterPasses(filter, target);
    entry = _rawEntry(p);
    if (entry == nullptr || entry->getObject() != object) continue;
    if (passes != 0)
      entry->unfilter();
    else
      entry->filter();
  }
  _entriesChanged();
}

// ---------------------------------------------------------------------------
// Clone and parent collection.

KivDOMNode KivRList::cloneNode(int deep) {
  // Through the outer handle, so that a caller's class gets a copy of its own.
  KivObject *outer = getRealOuterObj();
  KivList copy(outer != nullptr ? outer->createAnother() : createAnother());
  if (copy.getRealObj() == nullptr) return KivDOMNode();
  copy.setService(getService());
  copy.setNodeID(getNodeID());
  if (deep != 1) return copy;
  KivWalkGuard walk(this);
  if (!walk.entered()) return copy;  // met again inside its own clone: no entries
  for (long p = 0; p < size(); ++p) {
    KivDOMElement e = elementAt(p);
    if (e.getRealObj() != nullptr) copy.add(KivDOMElement(e.cloneNode(1)));
  }
  return copy;
}

// The request of a collection's parent, as a collection asks it: an action
// element holding "GetParentCollection", the list as the event object, and
// a parameters element whose "Collection" child the handlers fill.
KivCollection KivRList::getParentCollection() {
  if (shouldPublish() != 0) {
    KivDOMElement action(getObject(kivClassParameters));
    KivDOMElement parameters(getObject(kivClassParameters));
    if (action.getRealObj() != nullptr && parameters.getRealObj() != nullptr) {
      action.set(KivString("GetParentCollection"));
      KivDOMElement self = kivDOMHandle<KivList>(this);
      KivProcess::getDispatcher().publish(action, self, parameters);
      KivCollection reply(parameters.get(kivClassCollection).getFirstChild());
      if (reply.isOfType(kivClassCollection) != 0) return reply;
    }
  }
  KivCollection collection(getObject(kivClassCollection));
  if (collection.getRealObj() == nullptr) {
    // No collection class in the factory: a plain element stands for it.
    collection = kivDOMHandle<KivCollection>(new KivRDOMElement());
    collection.setService(getService());
  }
  collection.setNodeID(0);
  return collection;
}
