/*
 * Keeps an ordered, growable list of object handles, each slot holding either null or a heap
 * handle that the array owns and frees. Up to four entries live in the inline slots; the first
 * growth beyond that moves them to a block list, which then stays in use even if the array
 * shrinks. The other methods resize through setSize, except remove, which closes its gap itself. A
 * failed resize leaves the size unchanged and is not reported, so callers compare size()
 * afterwards.
 */
#include <KivString.h>

#include <cstdint>

#include "collections/KivRArray.h"
#include "collections/_KivBlockList.h"
#include "core/KivProcessUpper.h"

KIV_BRIDGE_DEFINE(KivArray)

namespace {

constexpr long kInlineMax = 4;

// An index error of insert, for the calling thread's error stack.
void reportIndexError(char const *name, int line) { kivThreadSetError(name, "KivRArray", line); }

inline KivRObject *designated(KivObject const *entry) {
  return entry == nullptr ? nullptr : entry->getRealKivObj();
}

inline void freeEntry(KivObject *entry) {
  if (entry != nullptr) entry->freeBridge();
}

}  // namespace

KivRArray::KivRArray() : KivRObject(), _inline {}, _count(0), _blocks(nullptr) {}

KivRArray::KivRArray(InPlace) : KivRArray() { addRef(); }

KivRArray::KivRArray(KivRArray const &other) : KivRArray(InPlace()) {
  copyEntries(const_cast<KivRArray &>(other));
}

KivRArray &KivRArray::operator=(KivRArray const &other) {
  if (&other != this) copyEntries(const_cast<KivRArray &>(other));
  return *this;
}

KivRArray::~KivRArray() {
  setSize(0);
  delete _blocks;
}

// Does no range check: the index must already be below size(). The address is good only until the
// next resize, which may move the entries to the block list.
KivObject **KivRArray::slot(long i) {
  if (_blocks == nullptr) return &_inline[i];
  return reinterpret_cast<KivObject **>(_blocks->slotAt(i, nullptr, false));
}

// Remembers the block node of the last access and hands it to the next lookup as a starting point,
// which suits loops that walk the indexes in order.
KivObject **KivRArray::Cursor::at(long i) {
  if (array._blocks == nullptr) return &array._inline[i];
  _KivBlockNode *next = nullptr;
  void **s = array._blocks->slotAt(i, nullptr, false, node, &next);
  node = next;
  return reinterpret_cast<KivObject **>(s);
}

// Empties this array first, so other must not be this array; the callers rule that out. Each entry
// gets a new handle, so both arrays can free their own. If the resize fails, n is cut to the size
// reached.
void KivRArray::copyEntries(KivRArray &other) {
  setSize(0);
  long n = other.size();
  setSize(n);
  n = size() < n ? size() : n;
  Cursor from(other), to(*this);
  for (long i = 0; i < n; ++i) {
    KivObject *entry = *from.at(i);
    *to.at(i) = entry == nullptr ? nullptr : entry->newBridge();
  }
}

KivObject KivRArray::createAnother() { return KivObject(new KivRArray()); }

int KivRArray::equals(KivObject const &) { return 0; }

KivString KivRArray::toString() { return KivString(); }

KivObject KivRArray::clone() {
  KivRArray *copy = new KivRArray();
  if (copy == nullptr) return KivObject();
  KivArray result(copy);
  copy->copyEntries(*this);
  return result;
}

// Compares by identity, slot by slot: distinct objects with equal values make the arrays unequal.
// An array of another class is read through its at(); the second cursor is then bound to this
// array merely because it needs one, and is not used.
int KivRArray::equals(KivArray const &other) {
  if (other.getRealObj() == nullptr) return 0;
  KivRObject *real = other.getRealKivObj();
  if (real == this) return 1;
  long n = size();
  if (other.size() != n) return 0;
  KivRArray *peer = dynamic_cast<KivRArray *>(real);
  Cursor here(*this), there(peer != nullptr ? *peer : *this);
  for (long i = 0; i < n; ++i) {
    KivRObject *mine = designated(*here.at(i));
    KivRObject *theirs = peer != nullptr ? designated(*there.at(i)) : other.at(i).getRealKivObj();
    if (mine != theirs) return 0;
  }
  return 1;
}

long KivRArray::hashCode() { return 0; }

void KivRArray::copy(KivArray const &other) {
  if (other.getRealObj() == nullptr) return;
  KivRObject *real = other.getRealKivObj();
  if (real == this) return;
  if (KivRArray *peer = dynamic_cast<KivRArray *>(real)) {
    copyEntries(*peer);
    return;
  }
  // A caller's array class: through its methods.
  clear();
  long n = other.size();
  setSize(n);
  for (long i = 0; i < n && i < size(); ++i) put(i, other.at(i));
}

int KivRArray::isEmpty() { return size() <= 0 ? 1 : 0; }

long KivRArray::size() { return _blocks != nullptr ? _blocks->size() : _count; }

KivObject KivRArray::at(long index) {
  // An index out of range and an empty slot give the same answer, an empty handle.
  if (index < 0 || index >= size()) return KivObject();
  KivObject *entry = *slot(index);
  return entry == nullptr ? KivObject() : KivObject(*entry);
}

void KivRArray::put(long index, KivObject const &element) {
  if (index < 0 || index >= size()) return;
  KivObject **s = slot(index);
  KivObject *old = *s;
  *s = element.newBridge();
  // Freed last, so that any code run by the release already finds the new entry in the slot.
  freeEntry(old);
}

void KivRArray::clear() { setSize(0); }

KivObject KivRArray::remove(long index) {
  long const n = size();
  if (index < 0 || index >= n) return KivObject();
  KivObject *entry = *slot(index);
  // This second handle keeps the object available to the caller after the array's own handle is
  // freed below.
  KivObject result = entry == nullptr ? KivObject() : KivObject(*entry);
  if (_blocks == nullptr) {
    for (long k = index; k < n - 1; ++k) _inline[k] = _inline[k + 1];
    // The last handle now also sits one slot lower; clearing this one keeps a single owner for it.
    _inline[n - 1] = nullptr;
    _count = static_cast<int32_t>(n - 1);
  } else {
    _blocks->moveSlots(index + 1, index, n - 1 - index);
    *slot(n - 1) = nullptr;
    _blocks->setSize(n - 1);
  }
  // The array is whole again before the entry's object may go.
  freeEntry(entry);
  return result;
}

void KivRArray::addElement(KivObject const &element) {
  long const n = size();
  KivObject *copy = element.newBridge();
  setSize(n + 1);
  // The new handle is not in any slot yet, so a failed resize must free it here.
  if (size() != n + 1) {
    freeEntry(copy);
    return;
  }
  *slot(n) = copy;
}

void KivRArray::insert(long index, KivObject const &element) {
  long const n = size();
  // Unlike put, which ignores a bad index, insert records an error. An index equal to the size is
  // valid and appends.
  if (index < 0) {
    reportIndexError("Index<0", __LINE__);
    return;
  }
  if (index > n) {
    reportIndexError("Index > size()", __LINE__);
    return;
  }
  KivObject *copy = element.newBridge();
  setSize(n + 1);
  if (size() != n + 1) {
    freeEntry(copy);
    return;
  }
  if (_blocks == nullptr) {
    // Runs from the end so that no entry is overwritten before it is moved: inserting at 1 into A
    // B C gives A B B C, and the new handle then replaces the first B without freeing it.
    for (long k = n; k > index; --k) _inline[k] = _inline[k - 1];
  } else {
    _blocks->moveSlots(index, index + 1, n - index);
  }
  *slot(index) = copy;
}

long KivRArray::indexOf(KivObject const &element) {
  if (element.getRealObj() == nullptr) return -1;
  KivRObject *wanted = element.getRealKivObj();
  long const n = size();
  Cursor here(*this);
  for (long i = 0; i < n; ++i) {
    KivObject *entry = *here.at(i);
    if (entry == nullptr || entry->getRealObj() == nullptr) continue;
    KivRObject *real = entry->getRealKivObj();
    // The same object matches at once; otherwise the entry's own equals decides. Empty slots are
    // skipped, so they are never found.
    if ((real != nullptr && real == wanted) || entry->equals(element)) return i;
  }
  return -1;
}

void KivRArray::setSize(long n) {
  if (n < 0 || n > INT32_MAX) return;
  long const old = size();
  if (n > kInlineMax && _blocks == nullptr) {
    // The list is filled completely before _blocks points to it, so a failure leaves the inline
    // entries untouched. Growing from 3 to 6 sizes the list to 3, moves three handles, and the end
    // of the method extends it to 6.
    _KivBlockList *list = new _KivBlockList();
    if (list == nullptr) return;
    if (!list->setSize(old)) {
      delete list;
      return;
    }
    for (long i = 0; i < old; ++i) {
      *list->slotAt(i, nullptr, false, list->head) = _inline[i];
      _inline[i] = nullptr;
    }
    _blocks = list;
    _count = 0;
  }
  // Entries that the new size drops: each slot is emptied before its copy
  // goes, since releasing an object may run any code.
  Cursor dropped(*this);
  for (long i = n; i < old; ++i) {
    KivObject **s = dropped.at(i);
    KivObject *entry = *s;
    *s = nullptr;
    freeEntry(entry);
  }
  if (_blocks == nullptr) {
    for (long i = old; i >= 0 && i < n && i <= kInlineMax; ++i) _inline[i] = nullptr;
    _count = static_cast<int32_t>(n);
  } else {
    _blocks->setSize(n);
  }
}
