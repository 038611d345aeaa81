// The objects that the dispatcher hands to the listeners of its meta-events:
// record cursors, list iterators and the per-thread delivery stacks.
#include <KivDispatcher.h>

#include <new>

#include "core/KivGlobals.h"
#include "events/KivRDispatcher.h"

namespace {

constexpr long kStackWord = 8;  // thread data word of the delivery stack

KivSubscriberRecord *recordOf(void *p) { return static_cast<KivSubscriberRecord *>(p); }

// A new cursor, counted once for its caller; null when memory runs out.
KivSubscriberCursor *cursorNew(KivSubscriberRecord *r) {
  KivSubscriberCursor *c = new (std::nothrow) KivSubscriberCursor(r);
  if (c) c->addRef();
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cursors: each holds a reference on its record.

KivSubscriberCursor::KivSubscriberCursor(void *record) : _record(record) {
  if (_record) kivSubscriberRecordAddRef(recordOf(_record));
}

KivSubscriberCursor::~KivSubscriberCursor() {
  if (_record) kivSubscriberRecordRelease(recordOf(_record));
}

long KivSubscriberCursor::isPositionMarker() {
  return _record ? static_cast<long>(recordOf(_record)->marker) : 0;
}
KivObject *KivSubscriberCursor::getSubscriber() {
  return _record ? recordOf(_record)->subscriber : nullptr;
}
KivObject *KivSubscriberCursor::getObjectFilter() {
  return _record ? recordOf(_record)->objectFilter : nullptr;
}
KivObject *KivSubscriberCursor::getParametersFilter() {
  return _record ? recordOf(_record)->paramFilter : nullptr;
}
KivObject *KivSubscriberCursor::getExtraObject() {
  return _record ? recordOf(_record)->extra : nullptr;
}
long KivSubscriberCursor::getClassID() { return kivClassSubscriberCursor; }
int KivSubscriberCursor::isOfType(long classID) {
  return classID == kivClassSubscriberCursor ? 1 : KivRObject::isOfType(classID);
}

// ---------------------------------------------------------------------------
// Iterators: first takes the list's current array (one reference held until
// the next first or the end of the iterator).

KivSubscriberIterator::KivSubscriberIterator(void *list)
    : _list(list), _records(nullptr), _index(0) {}

KivSubscriberIterator::~KivSubscriberIterator() {
  kivSubscriberArrayRelease(static_cast<KivSubscriberArray *>(_records));
}

KivSubscriberCursor *KivSubscriberIterator::first() {
  _index = 0;
  if (!_list) return nullptr;
  KivSubscriberArray *taken = kivSubscriberListTake(static_cast<KivSubscriberList *>(_list));
  kivSubscriberArrayRelease(static_cast<KivSubscriberArray *>(_records));
  _records = taken;
  return next();
}

KivSubscriberCursor *KivSubscriberIterator::next() {
  KivSubscriberArray *a = static_cast<KivSubscriberArray *>(_records);
  if (!a || _index >= a->count) return nullptr;
  return cursorNew(a->records[_index++]);
}

long KivSubscriberIterator::getClassID() { return kivClassSubscriberIterator; }
int KivSubscriberIterator::isOfType(long classID) {
  return classID == kivClassSubscriberIterator ? 1 : KivRObject::isOfType(classID);
}

// ---------------------------------------------------------------------------
// Delivery stacks.

KivDeliveryStack::KivDeliveryStack() : _entries(nullptr), _count(0), _capacity(0), _index(0) {}

KivDeliveryStack::~KivDeliveryStack() { KivGlobalFree(KIV_SCOPE_PROCESS, _entries); }

int KivDeliveryStack::_push(void *record) {
  if (_count == _capacity) {
    long const capacity = _capacity ? _capacity * 2 : 16;
    void **grown = static_cast<void **>(
        KivGlobalAlloc(KIV_SCOPE_PROCESS, static_cast<long>(sizeof(void *)) * capacity));
    if (!grown) return 0;
    for (long i = 0; i < _count; ++i) grown[i] = _entries[i];
    KivGlobalFree(KIV_SCOPE_PROCESS, _entries);
    _entries = grown;
    _capacity = capacity;
  }
  _entries[_count++] = record;
  return 1;
}

void KivDeliveryStack::_pop() {
  if (_count > 0) --_count;
}

KivSubscriberCursor *KivDeliveryStack::first() {
  _index = 0;
  if (!_entries) return nullptr;
  return next();
}

KivSubscriberCursor *KivDeliveryStack::next() {
  if (_index >= _count) return nullptr;
  return cursorNew(recordOf(_entries[_index++]));
}

long KivDeliveryStack::getClassID() { return kivClassDeliveryStack; }
int KivDeliveryStack::isOfType(long classID) {
  return classID == kivClassDeliveryStack ? 1 : KivRObject::isOfType(classID);
}

namespace {

// The thread's stack as last found, valid while no last destroy freed the
// stacks since (the generation counts those).
std::atomic<uint64_t> gStackGeneration{1};
thread_local KivDeliveryStack *tStack = nullptr;
thread_local uint64_t tStackGeneration = 0;

void stackRelease(KivWord word) {
  if (!word) return;
  if (reinterpret_cast<KivDeliveryStack *>(word) == tStack) tStack = nullptr;
  reinterpret_cast<KivDeliveryStack *>(word)->release();
}

}  // namespace

KivDeliveryStack *kivDeliveryStackOfThread() {
  uint64_t const generation = gStackGeneration.load(std::memory_order_acquire);
  if (tStack && tStackGeneration == generation) return tStack;
  KivWord word = KivGlobalGet(KIV_SCOPE_THREAD, kStackWord);
  KivDeliveryStack *stack = reinterpret_cast<KivDeliveryStack *>(word);
  if (!stack) {
    stack = new (std::nothrow) KivDeliveryStack();
    if (!stack) return nullptr;
    stack->addRef();
    KivGlobalSetWithDestructor(KIV_SCOPE_THREAD, kStackWord, reinterpret_cast<KivWord>(stack),
                               &stackRelease);
    if (KivGlobalGet(KIV_SCOPE_THREAD, kStackWord) != reinterpret_cast<KivWord>(stack)) {
      stack->release();  // no thread data here: nothing could keep it
      return nullptr;
    }
  }
  tStack = stack;
  tStackGeneration = generation;
  return stack;
}

void kivDeliveryStacksFree() {
  gStackGeneration.fetch_add(1, std::memory_order_acq_rel);
  KivThreadSlotIterator *it = KivThreadSlotIteratorNew(KIV_SCOPE_THREAD, kStackWord);
  if (!it) return;
  KivWord word;
  while (KivThreadSlotIteratorNext(it, &word)) {
    if (!word) continue;
    KivDeliveryStack *stack = reinterpret_cast<KivDeliveryStack *>(word);
    // A stack in use stays with its thread, whose exit frees it.
    if (stack->_size() != 0) continue;
    KivThreadSlotIteratorSet(it, 0);
    stack->release();
  }
  KivThreadSlotIteratorFree(it);
}
