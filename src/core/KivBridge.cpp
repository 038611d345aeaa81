// The bridge layer's run-time side: per-thread state, the first-share
// hand-over of the per-object lock, the object creation hook and the
// bridges of KivObject.
//
// Hand-over. Until an object is shared, its creator runs thread-safe calls
// without a lock, each inside an unlocked section counted in _kivSection
// (written by the creator only). The first other thread installs the lock
// record, takes it, sets kivFlagShared and then waits until the section
// count is 0; from then on every thread, the creator included, takes the
// lock. The creator opens a section with a plain store and reads
// kivFlagShared after it; the sharer sets kivFlagShared and reads the count
// after a process-wide barrier (membarrier), which orders both sides without
// a fence on the creator's path. Without membarrier (or under
// ThreadSanitizer) both sides use sequentially consistent operations
// instead.
#include <KivDOMElement.h>
#include <KivIOStream.h>
#include <KivObject.h>
#include <KivString.h>

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "core/KivAttach.h"
#include "core/KivFutexLinux.h"
#include "core/KivLogSink.h"
#include "core/KivMembarrierLinux.h"
#include "core/KivObjectInternals.h"
#include "core/KivRecursiveLock.h"
#include "core/KivThreadKey.h"

__thread KivBridgeThread gKivBridgeThread __attribute__((tls_model("initial-exec"))) = {0, 0};

namespace {

// 1 once the process is registered for expedited private barriers.
std::atomic<int> gAsymmetricBarrier{0};

// Runs when the library is loaded, before any object exists.
__attribute__((constructor)) void kivBridgeLoad() {
  if (kivAttachMembarrierReady()) gAsymmetricBarrier.store(1, std::memory_order_release);
}

// The sharer's side of the hand-over, after setting kivFlagShared. The fence
// serves creators compiled with sequentially consistent sections; the
// process barrier serves creators that only order their own instructions
// (code compiled with and without a thread sanitizer may meet).
void heavyBarrier() {
#if !KIV_BRIDGE_SEQ_CST  // (the thread sanitizer has the RMW and load as seq_cst)
  std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
  if (gAsymmetricBarrier.load(std::memory_order_acquire)) {
    if (kivMembarrierIssue() == 0) return;
    // A forked child may need to register again.
    if (kivMembarrierRegister() == 0 && kivMembarrierIssue() == 0) return;
    kivLogLine(0, "KivRObject: the process barrier failed; objects fall back to fences");
    gAsymmetricBarrier.store(0, std::memory_order_release);
  }
}

}  // namespace

uint64_t KivBridgeThreadAttach() {
  if (gKivBridgeThread.key == 0) {
    uint64_t key = kiv::threadKey();
    gKivBridgeThread.key = key;
    gKivBridgeThread.fastKey = gAsymmetricBarrier.load(std::memory_order_acquire) ? key : 0;
  }
  return gKivBridgeThread.key;
}

// ---------------------------------------------------------------------------
// Slow paths of the thread-safe bracket.

namespace {
__attribute__((noinline, cold)) void pauseForMemory() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

KivRecursiveLock *KivRObject::_kivLockRecord() {
  KivRecursiveLock *lock = _kivLock.load(std::memory_order_acquire);
  if (lock != nullptr) return lock;
  void *block;
  bool logged = false;
  // Running unlocked is never an option: wait for memory.
  while ((block = kivAlloc(sizeof(KivRecursiveLock))) == nullptr) {
    if (!logged) kivLogLine(0, "KivRObject: no memory for an object lock; retrying");
    logged = true;
    pauseForMemory();
  }
  std::memset(block, 0, sizeof(KivRecursiveLock));
  KivRecursiveLock *mine = new (block) KivRecursiveLock();
  if (_kivLock.compare_exchange_strong(lock, mine, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
    return mine;
  mine->~KivRecursiveLock();
  kivFree(block);
  return lock;
}

// Mode 2: a section of a creator whose thread has no inline path (no
// process barrier), ordered by fences instead.
namespace {
inline void fullFence() {
#if !KIV_BRIDGE_SEQ_CST
  std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}
}  // namespace

int KivRObject::_kivBeginSlow() {
  uint64_t me = gKivBridgeThread.key;
  if (me != 0 && me == _kivCreator) {
    uint32_t depth = _kivSection.load(std::memory_order_relaxed);
    if (depth != 0) {
      _kivSection.store(depth + 1, std::memory_order_relaxed);
      return 2;
    }
    if (!(_kivFlags.load(std::memory_order_relaxed) & kivFlagShared)) {
      _kivSection.store(1, std::memory_order_seq_cst);
      fullFence();
      if (!(_kivFlags.load(std::memory_order_seq_cst) & kivFlagShared)) return 2;
      _kivSectionAbort();
    }
  }
  _kivLockShared();
  return 1;
}

void KivRObject::_kivEndSlow(int mode) {
  if (mode != 2) {
    _kivUnlockShared();
    return;
  }
  uint32_t depth = _kivSection.load(std::memory_order_relaxed) - 1;
  if (depth != 0) {
    _kivSection.store(depth, std::memory_order_relaxed);
    return;
  }
  _kivSection.store(0, std::memory_order_seq_cst);
  fullFence();
  if (_kivFlags.load(std::memory_order_seq_cst) & kivFlagShared) _kivSectionWake();
}

void KivRObject::_kivLockShared() {
  KivRecursiveLock *lock = _kivLock.load(std::memory_order_acquire);
  if (lock == nullptr) lock = _kivLockRecord();
  lock->acquire();
  if (_kivFlags.load(std::memory_order_acquire) & kivFlagShared) return;
  // The first thread to share the object: from now on the creator takes
  // the lock too; wait for the sections it opened before it could know.
  _kivFlags.fetch_or(kivFlagShared, std::memory_order_seq_cst);
  heavyBarrier();
  for (int i = 0; i < 256; ++i) {
    if (_kivSection.load(std::memory_order_seq_cst) == 0) return;
    kivCpuRelax();
  }
  for (;;) {
    uint32_t depth = _kivSection.load(std::memory_order_seq_cst);
    if (depth == 0) return;
    kivFutexWait(_kivSection, depth);
  }
}

void KivRObject::_kivUnlockShared() {
  KivRecursiveLock *lock = _kivLock.load(std::memory_order_acquire);
  if (lock != nullptr) lock->release();
}

// The creator opened a section and then saw kivFlagShared: close it again
// (the sharer may be waiting for it) and take the lock instead.
void KivRObject::_kivSectionAbort() {
  _kivSection.store(0, std::memory_order_seq_cst);
  _kivSectionWake();
}

void KivRObject::_kivSectionWake() { kivFutexWake(_kivSection, -1); }

// ---------------------------------------------------------------------------
// Creation by class ID.

KivObject kivObjectMakeBase(long serviceID) {
  KivRObject *object = new KivRObject();
  if (object == nullptr) return KivObject();
  object->setService(serviceID);
  return KivObject(object);
}

namespace {

KivObject builtinCreate(long classID, long, long serviceID) {
  return classID == kivClassObject ? kivObjectMakeBase(serviceID) : KivObject();
}

std::atomic<KivCreateByClassIDFunc> gCreateHook{&builtinCreate};

}  // namespace

KivCreateByClassIDFunc kivObjectSetCreateHook(KivCreateByClassIDFunc hook) {
  return gCreateHook.exchange(hook != nullptr ? hook : &builtinCreate, std::memory_order_acq_rel);
}

KivObject kivObjectCreateByClassID(long classID, long extra, long serviceID) {
  return gCreateHook.load(std::memory_order_acquire)(classID, extra, serviceID);
}

// ---------------------------------------------------------------------------
// The 33 bridges of KivObject and the handle's forwarders.

KivObject_BRIDGES(KIV_X_BRIDGE_BODY, KivObject_CLASS)
    KivObject_BRIDGES(KIV_X_FORWARDER, KivObject_CLASS)
