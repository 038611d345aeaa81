// Handles, real objects and the machinery that builds, copies, assigns and
// destroys handles.
#include <KivDOMElement.h>
#include <KivIOStream.h>
#include <KivObject.h>
#include <KivProcess.h>
#include <KivString.h>

#include "core/KivInstanceHooks.h"
#include "core/KivObjectInternals.h"
#include "core/KivObjectToken.h"
#include "core/KivRecursiveLock.h"

namespace {

// These casts check nothing: kivIsRealObject must have told the two kinds apart first.
inline KivObject *handleOf(KivBridgeToObject *target) { return static_cast<KivObject *>(target); }
inline KivRObject *realOf(KivBridgeToObject *target) { return static_cast<KivRObject *>(target); }

// True when following targets from `from` reaches `handle`: making `handle`
// target `from` would close a loop.
bool chainReaches(KivObject const *from, KivObject const *handle) {
  KivBridgeToObject const *t = from;
  while (t != nullptr && !kivIsRealObject(t)) {
    if (t == handle) return true;
    t = static_cast<KivObject const *>(t)->getRealObj();
  }
  return false;
}

void addRefTarget(KivBridgeToObject *target) {
  if (kivIsRealObject(target))
    realOf(target)->addRef();
  else
    handleOf(target)->addRef();
}

void releaseTarget(KivBridgeToObject *target) {
  if (kivIsRealObject(target))
    realOf(target)->release();
  else
    handleOf(target)->release();
}

// What `handle` targets when it takes `t` (a handle or real object): the
// target with its reference added, or null.
KivBridgeToObject *targetFor(KivObject const *handle, KivBridgeToObject *t) {
  if (t == nullptr) return nullptr;
  if (kivIsRealObject(t)) {
    // This reference belongs to the handle that takes the target; KivBridgeBaseDtor or a later
    // assignment gives it back.
    realOf(t)->addRef();
    return t;
  }
  KivObject *other = handleOf(t);
  if (other == handle) return nullptr;  // a handle never targets itself
  if (other->isBridge() == 0) {
    // A caller's object that implements methods itself: target it.
    if (chainReaches(other, handle)) return nullptr;
    other->addRef();
    return other;
  }
  // A plain handle is looked through, not chained to: when A targets real object R, a handle made
  // from A targets R as well, and R's count goes up by one. An empty handle gives an empty one.
  KivBridgeToObject *u = other->getRealObj();
  if (u == nullptr) return nullptr;
  // A loop would keep getRealKivObj walking forever, so the new handle stays empty instead.
  if (!kivIsRealObject(u) && chainReaches(handleOf(u), handle)) return nullptr;
  addRefTarget(u);
  return u;
}

}  // namespace

// Spin bit of the outer-handle protocol: it makes "release a real object
// that has an outer handle" and "the outer handle's own count" one step.
struct KivOuterSpin {
  // The bit shares its byte with the publish and async flags, so every change to that byte must be
  // an atomic bit operation; a plain store could drop a held lock. The lock is taken when fetch_or
  // finds the bit clear before. It is not recursive: a thread that takes it twice on one object
  // spins forever.
  static constexpr uint8_t bit = KivObjectInternals::outerSpinBit;
  std::atomic<uint8_t> &flags;
  explicit KivOuterSpin(std::atomic<uint8_t> &f) : flags(f) {
    while (flags.fetch_or(bit, std::memory_order_acquire) & bit) kivCpuRelax();
  }
  ~KivOuterSpin() { flags.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_release); }
};

// ---------------------------------------------------------------------------
// Machinery.

void KivBridgeBaseCtor(KivObject *handle) {
  // The own count covers references to the handle itself, not to its target. It starts at 0, so a
  // handle that is a local variable needs no release, while a heap handle gets its first reference
  // from addRef.
  handle->_kivOwnCount.store(0, std::memory_order_relaxed);
  handle->_kivTarget = nullptr;
  if (kivInstanceCountingOn()) KivDebuggerBridgeCreated(handle);
}

void KivBridgeBaseCtor(KivObject *handle, KivBridgeToObject *target) {
  handle->_kivOwnCount.store(0, std::memory_order_relaxed);
  handle->_kivTarget = nullptr;
  handle->_kivTarget = targetFor(handle, target);
  if (kivInstanceCountingOn()) KivDebuggerBridgeCreated(handle);
}

// Makes a handle and its real object together and ties them as outer handle and object. The class
// ID travels as a pointer's value and is never dereferenced; with ID 0 the handle stays empty.
void KivBridgeBaseCtor2(KivObject *handle, KivDummy *, KivDummy *classID) {
  handle->_kivTag = 0;
  // Held at 1 while the handle is built. Once the object names it as outer handle, a release of
  // the object on another thread would free a handle with own count 0, even a half-built one.
  handle->_kivOwnCount.store(1, std::memory_order_relaxed);
  handle->_kivTarget = nullptr;
  long id = static_cast<long>(reinterpret_cast<intptr_t>(classID));
  if (id != 0) {
    {
      // The inner block ends this temporary's life, and drops its reference, before the new handle
      // is named as the outer one below.
      KivObject made = kivObjectCreateByClassID(id, 0, 0);
      KivBridgeOperatorAssign(handle, made);
    }
    KivBridgeToObject *t = handle->_kivTarget;
    if (t != nullptr && kivIsRealObject(t)) realOf(t)->setRealOuterObj(handle);
  }
  if (kivInstanceCountingOn()) KivDebuggerBridgeCreated(handle);
  // The handle is complete, so it goes back to the normal start of 0; from here on the object's
  // release may free it.
  handle->_kivOwnCount.store(0, std::memory_order_release);
}

// Follows the rules of targetFor, so the copy shares the other handle's target, or targets the
// other object itself when its isBridge answers 0.
void KivBridgeBaseCopyCtor(KivObject *handle, KivObject const &other) {
  handle->_kivOwnCount.store(0, std::memory_order_relaxed);
  handle->_kivTarget = nullptr;
  handle->_kivTarget = targetFor(handle, const_cast<KivObject *>(&other));
  if (kivInstanceCountingOn()) KivDebuggerBridgeCreated(handle);
}

// Needs a handle that is already set up and holds no target: the field is overwritten without a
// release, and the own count and the instance count are left alone.
void KivBridgeCopyCtor(KivObject *handle, KivObject const &other) {
  handle->_kivTarget = targetFor(handle, const_cast<KivObject *>(&other));
}

KivObject &KivBridgeOperatorAssign(KivObject *handle, KivObject const &other) {
  // Without this test targetFor would answer null for the handle's own address, and assigning a
  // handle to itself would empty it.
  if (&other == handle) return *handle;
  KivBridgeToObject *old = handle->_kivTarget;
  bool keep = false;
  if (old != nullptr) {
    // The outer handle of its own real object keeps that object's
    // reference with the object.
    KivRObject *r = handle->getRealKivObj();
    keep = r != nullptr && r->getRealOuterObj() == handle;
  }
  // Take the new target before letting the old one go: the old target may
  // be what keeps the new one alive.
  handle->_kivTarget = targetFor(handle, const_cast<KivObject *>(&other));
  // Letting the old target go can run its destructor, so this waits until the handle names its new
  // target.
  if (old != nullptr && !keep) releaseTarget(old);
  return *handle;
}

void KivBridgeBaseDtor(KivObject *handle) {
  KivBridgeToObject *t = handle->_kivTarget;
  if (t != nullptr) {
    if (kivIsRealObject(t)) {
      KivRObject *r = realOf(t);
      // An outer handle that goes without the protocol (not on the heap)
      // must not stay named by its object.
      if (r->_kivOuter.load(std::memory_order_acquire) == handle) {
        // The look before the lock spares most handles the spin. The second look is needed because
        // another thread may have cleared or replaced the outer handle in between.
        KivOuterSpin spin(r->_kivFlags);
        if (r->_kivOuter.load(std::memory_order_relaxed) == handle)
          r->_kivOuter.store(nullptr, std::memory_order_relaxed);
      }
    }
    // Cleared before the release, so that code run by the target's deletion finds this handle
    // empty and does not reach a dying object.
    handle->_kivTarget = nullptr;
    releaseTarget(t);
  }
  if (kivInstanceCountingOn()) KivDebuggerBridgeDestroyed(handle);
}

bool operator==(KivObject const &a, KivObject const &b) {
  // Compares identity, not content: two handles are equal when their chains end at the same real
  // object. Two empty handles are equal too, and KivRObject::equals is not asked.
  return a.getRealKivObj() == b.getRealKivObj();
}

namespace {
// Brings a pointer of either kind to its real object. Null gives null, so a null pointer equals an
// empty handle.
KivRObject *designated(KivBridgeToObject *p) {
  if (p == nullptr) return nullptr;
  if (kivIsRealObject(p)) return realOf(p);
  return handleOf(p)->getRealKivObj();
}
}  // namespace

bool operator==(KivBridgeToObject *a, KivObject const &b) {
  return designated(a) == b.getRealKivObj();
}
bool operator==(KivObject const &a, KivBridgeToObject *b) {
  return a.getRealKivObj() == designated(b);
}
bool operator!=(KivObject const &a, KivObject const &b) { return !(a == b); }
bool operator!=(KivBridgeToObject *a, KivObject const &b) { return !(a == b); }
bool operator!=(KivObject const &a, KivBridgeToObject *b) { return !(a == b); }

// ---------------------------------------------------------------------------
// KivObject.

KivObject::KivObject() : KivBridgeToObject(0) { KivBridgeBaseCtor(this); }
KivObject::KivObject(KivObject const &other) : KivBridgeToObject(0) {
  KivBridgeBaseCopyCtor(this, other);
}
KivObject::KivObject(KivBridgeToObject *target) : KivBridgeToObject(0) {
  KivBridgeBaseCtor(this, target);
}
KivObject::KivObject(KivDummy *unused, KivDummy *classID) : KivBridgeToObject(0) {
  KivBridgeBaseCtor2(this, unused, classID);
}
KivObject &KivObject::operator=(KivObject const &other) {
  return KivBridgeOperatorAssign(this, other);
}
KivObject::~KivObject() { KivBridgeBaseDtor(this); }

KivRObject *KivObject::getRealKivObj() const {
  // Walks past handles that target other handles. The walk ends because targetFor refuses a target
  // that leads back to the handle. A chain that ends in an empty handle answers null.
  KivBridgeToObject *t = _kivTarget;
  while (t != nullptr && !kivIsRealObject(t)) t = handleOf(t)->_kivTarget;
  return t == nullptr ? nullptr : realOf(t);
}

// Runs just before the handle is deleted, in freeBridge and in release; the base handle has
// nothing to do here.
void KivObject::_destroy() {}

KivObject *KivObject::newBridge() const {
  // The new handle starts with own count 0 and takes its target through the assignment. It must
  // end through freeBridge, or through release after an addRef.
  KivObject *copy = new KivObject();
  if (copy != nullptr) *copy = *this;
  return copy;
}

// Deletes the handle whatever its own count is. KivRObject::release calls it only after it has
// seen that count at 0.
void KivObject::freeBridge() {
  _destroy();
  delete this;
}

// Answering 1 lets targetFor look through this handle to its target; an object that answers 0 is
// targeted itself.
int KivObject::isBridge() const { return 1; }
long KivObject::getActualClassID() const { return kivClassObject; }
long KivObject::getStaticClassID() { return kivClassObject; }
KivObject *KivObject::newObject() { return new KivObject(); }
uint32_t const *KivObject::_kivHandleKind() const { return kivKindWords<KivObject>.w; }

long KivObject::addRef() { return _kivOwnCount.fetch_add(1, std::memory_order_relaxed) + 1; }

// Drops one reference to the handle, starting over whenever another thread changed the count
// first. Counts other than 1 simply go down. At 1 the real object decides: if it names this handle
// as its outer handle, the handle may have to outlive its last reference; otherwise it is deleted
// at once.
long KivObject::release() {
  for (;;) {
    int32_t n = _kivOwnCount.load(std::memory_order_acquire);
    if (n != 1) {
      if (_kivOwnCount.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return n - 1;
      continue;
    }
    // The last reference to this handle.
    KivRObject *r = getRealKivObj();
    if (r != nullptr && r->_kivOuter.load(std::memory_order_acquire) == this) {
      bool destroy;
      {
        // KivRObject::release takes the same bit, so the two sides cannot both decide to free the
        // handle, nor both leave it to the other. A continue below gives the bit back before the
        // next round.
        KivOuterSpin spin(r->_kivFlags);
        if (r->_kivOuter.load(std::memory_order_relaxed) != this) continue;
        int32_t expected = 1;
        if (!_kivOwnCount.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) continue;
        // With an object count of 1, that reference is this handle's own, so both are destroyed.
        // With a count of 3 the handle stays at own count 0, and the object's release frees it
        // once its count is down to 2.
        destroy = r->_kivCount.load(std::memory_order_acquire) == 1;
        // Only this handle holds the object: both go. Otherwise the handle
        // stays as the object's outer handle, freed by the object's release.
        if (destroy) r->_kivOuter.store(nullptr, std::memory_order_relaxed);
      }
      // Must come after the spin's block: deleting the handle releases the object, and the spin
      // bit lives in that object.
      if (destroy) {
        _destroy();
        delete this;
      }
      // Also answered when the handle lives on as outer handle: 0 says that no references are
      // left, not that the memory is gone.
      return 0;
    }
    int32_t expected = 1;
    if (!_kivOwnCount.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) continue;
    _destroy();
    delete this;
    return 0;
  }
}

namespace {
// Sets the caller's pointer to null as well, so a second call with the same variable does nothing.
template <class T>
void freeText(T *&block) {
  if (block != nullptr) {
    kivFree(block);
    block = nullptr;
  }
}
}  // namespace

void KivObject::free(signed char *&block) { freeText(block); }
void KivObject::free(unsigned short *&block) { freeText(block); }

// ---------------------------------------------------------------------------
// KivRObject.

KivRObject::KivRObject()
    : KivBridgeToObject(KIV_REAL_OBJECT_MAGIC),
      _kivClassKey(0),
      _kivCount(0),
      _kivFlags(kivFlagPublish),
      _kivService(0),
      _kivSection(0),
      _kivCreator(gKivBridgeThread.key != 0 ? gKivBridgeThread.key : KivBridgeThreadAttach()),
      _kivLock(nullptr),
      _kivOuter(nullptr),
      _kivKind(kivKindWords<KivRObject>.w),
      _kivToken(0) {
  if (kivInstanceCountingOn()) KivDebuggerRealCreated(this);
}

KivRObject::~KivRObject() {
  uint32_t token = _kivToken.load(std::memory_order_acquire);
  // Token 0 means that none was given. The token is given up first, while the object's own fields
  // are still whole.
  if (token != 0) kivTokenForgetObject(this, token);
  KivRecursiveLock *lock = _kivLock.load(std::memory_order_acquire);
  if (lock != nullptr) {
    // The destructor call and the freeing are separate steps, so whoever sets _kivLock must build
    // the lock in memory that kivFree can take back.
    lock->~KivRecursiveLock();
    kivFree(lock);
  }
  if (kivInstanceCountingOn()) KivDebuggerRealDestroyed(this);
}

// The object starts with count 0 and the returned handle adds the first reference, so the object
// lives as long as some handle holds it.
KivObject KivRObject::createAnother() { return KivObject(new KivRObject()); }

// By name: the class whose tag the name has (an unknown name is interned and
// names no class, so the answer is empty).
KivObject KivRObject::getObject(KivString const &name, long extra) {
  return kivObjectCreateByClassID(KivProcess::nameToTag(name), extra, getService());
}
KivObject KivRObject::getObject(KivString const &name) { return getObject(name, 0); }

KivObject KivRObject::getObject(long classID, long extra) {
  // The new object's creation gets this object's service ID, so the service carries over from
  // maker to made.
  return kivObjectCreateByClassID(classID, extra, getService());
}
KivObject KivRObject::getObject(long classID) {
  return kivObjectCreateByClassID(classID, 0, getService());
}

// Answers 0 for every handle, even one that holds this very object; operator== is the test for
// identity.
int KivRObject::equals(KivObject const &) { return 0; }

KivString KivRObject::toString() { return KivString("KivRObject"); }

long KivRObject::getClassID() { return kivClassObject; }
long KivRObject::getKivClassID() { return kivClassObject; }
long KivRObject::getActualClassID() { return kivClassObject; }
long KivRObject::getStaticClassID() { return kivClassObject; }
int KivRObject::isOfType(long classID) { return classID == kivClassObject ? 1 : 0; }
void KivRObject::setOuterClassID(long) {}
// setOuterClassID above ignores its value, so this keeps answering the object's own class ID.
long KivRObject::getOuterClassID() { return getClassID(); }
void KivRObject::eventHandler(KivEvent &) {}
void KivRObject::validate(KivEvent &) {}

int KivRObject::shouldPublish() {
  return _kivFlags.load(std::memory_order_relaxed) & kivFlagPublish;
}
int KivRObject::enablePublish() {
  // The enable and disable calls answer the state before the change, so a caller can restore it
  // later. The answer is the flag's bit and not necessarily 1, so test it against 0.
  return _kivFlags.fetch_or(kivFlagPublish, std::memory_order_relaxed) & kivFlagPublish;
}
int KivRObject::disablePublish() {
  return _kivFlags.fetch_and(static_cast<uint8_t>(~kivFlagPublish), std::memory_order_relaxed) &
         kivFlagPublish;
}
int KivRObject::hasAsyncronousInterest() {
  return _kivFlags.load(std::memory_order_relaxed) & kivFlagAsync;
}
int KivRObject::enableAsyncronous() {
  return _kivFlags.fetch_or(kivFlagAsync, std::memory_order_relaxed) & kivFlagAsync;
}
int KivRObject::disableAsyncronous() {
  return _kivFlags.fetch_and(static_cast<uint8_t>(~kivFlagAsync), std::memory_order_relaxed) &
         kivFlagAsync;
}

void KivRObject::setService(long serviceID) {
  // Kept in 32 bits; a wider service ID loses its upper part.
  _kivService.store(static_cast<int32_t>(serviceID), std::memory_order_relaxed);
}
long KivRObject::getService() { return _kivService.load(std::memory_order_relaxed); }

// The lock calls. The time-out is not used: a lock waits without limit.
int KivRObject::lock(long) {
  // What begin answers is dropped here, so unlock has to work out for itself how the bracket was
  // opened.
  KivBridgeCore::begin(this);
  return 1;
}
int KivRObject::lock() { return lock(-1); }
void KivRObject::unlock() { threadSafeMethodEnd(); }
// 0 while the creator uses its object alone (nothing is taken from other
// threads' point of view: they wait for the bracket to end), 1 when the
// lock was taken.
int KivRObject::lockSoft(long) { return KivBridgeCore::begin(this) == 1 ? 1 : 0; }
int KivRObject::lockSoft() { return lockSoft(-1); }
void KivRObject::unlockSoft() { threadSafeMethodEnd(); }
void KivRObject::threadSafeMethodBegin() { KivBridgeCore::begin(this); }
void KivRObject::threadSafeMethodEnd() {
  // The creator inside an open section closes it; anyone else releases the
  // lock if it holds it.
  int mode = 1;
  // Stands in for the answer of begin that the caller did not keep. Say the creator's key is 5 and
  // a section is open: with fastKey 5 the mode is 0, with another fastKey it is 2. A thread with
  // key 7, or the creator without an open section, ends with mode 1.
  if (_kivCreator == gKivBridgeThread.key && _kivSection.load(std::memory_order_relaxed) != 0)
    mode = gKivBridgeThread.fastKey == _kivCreator ? 0 : 2;
  KivBridgeCore::end(this, mode);
}

KivDOMElement KivRObject::getContent(KivDOMElement &) { return KivDOMElement(); }

KivIOStream KivRObject::getContent() {
  KivDOMElement none;
  KivDOMElement content = getContent(none);
  // Content of another type, or none, gives an empty stream instead of a handle to the wrong
  // class.
  if (content.isOfType(kivClassIOStream)) return KivIOStream(content);
  return KivIOStream();
}

// The name of the object's service.
KivString KivRObject::getObjectId() { return KivProcess::tagToName(getService()); }

int KivRObject::isBridge() { return 0; }

// The new handle takes a reference to this object, but its own count is 0 and it does not become
// the outer handle.
KivObject *KivRObject::newBridge() { return new KivObject(this); }

long KivRObject::addRef() { return _kivCount.fetch_add(1, std::memory_order_relaxed) + 1; }

long KivRObject::release() {
  // Without an outer handle the count alone decides, and no spin is needed. The handle's
  // destructor also relies on this path, since it clears _kivOuter before it releases.
  if (_kivOuter.load(std::memory_order_acquire) == nullptr) {
    int32_t n = _kivCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }
  KivObject *freeOuter = nullptr;
  int32_t left;
  {
    // Keeps the outer handle's last release out while both counts are looked at, so that they are
    // judged as one state.
    KivOuterSpin spin(_kivFlags);
    for (;;) {
      KivObject *outer = _kivOuter.load(std::memory_order_relaxed);
      int32_t c = _kivCount.load(std::memory_order_acquire);
      // A count of 2 is the caller's reference plus the outer handle's own. If the outer handle
      // still has references, the count drops to 1 below and the handle keeps the object alive
      // until its own last release destroys both.
      if (outer != nullptr && c == 2 && KivObjectInternals::ownCount(outer) == 0) {
        // Nobody references the outer handle: it goes, and deleting it
        // releases the last reference.
        if (!_kivCount.compare_exchange_weak(c, 1, std::memory_order_acq_rel)) continue;
        // Cleared so that the handle's destructor takes the short path in release, which brings
        // the count from 1 to 0 and deletes the object.
        _kivOuter.store(nullptr, std::memory_order_relaxed);
        freeOuter = outer;
        left = 1;
        break;
      }
      if (_kivCount.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel)) {
        left = c - 1;
        break;
      }
    }
  }
  if (freeOuter != nullptr) {
    // Done outside the spin, because this object is gone when the call returns; nothing after it
    // may touch a member.
    freeOuter->freeBridge();
    return 0;
  }
  if (left == 0) delete this;
  return left;
}

// Adds no reference: the pointer is good only while the caller keeps the outer handle from being
// freed.
KivObject *KivRObject::getRealOuterObj() { return _kivOuter.load(std::memory_order_acquire); }

// Replaces the earlier outer handle without freeing it; null unties the object. The handle should
// already target this object, since release counts on it holding one of the references.
void KivRObject::setRealOuterObj(KivObject *outer) {
  KivOuterSpin spin(_kivFlags);
  _kivOuter.store(outer, std::memory_order_release);
}

uint32_t const *KivRObject::_kivKindWords() const { return kivKindWords<KivRObject>.w; }

// The constructor can store only the words of KivRObject itself. This stores what _kivKindWords
// answers for the object now, so later readers of _kivKind find it there.
uint32_t const *KivRObject::_kivKindRefresh() {
  uint32_t const *words = _kivKindWords();
  _kivKind.store(words, std::memory_order_relaxed);
  return words;
}

// The handle adds a reference, so a temporary handle made from an object with count 0 deletes that
// object when it goes.
KivRObject::operator KivObject() { return KivObject(this); }
