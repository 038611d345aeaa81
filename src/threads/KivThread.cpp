// Thread objects: binding to a thread, commands and status through the
// native block, and the table's calls into this layer.
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivThread.h>

#include "core/KivThreadKey.h"
#include "core/KivThreadTable.h"
#include "native/_KivIODelay.h"
#include "threads/KivRThread.h"

// A thread object is tied to its thread by a key and to the native block by a handle, and commands
// and status pass through that block. The new thread binds itself with _init, while its creator
// may offer the same block through _setCreatedBlock, in either order. The fields are atomic
// because the thread, its creator and other callers use them at the same time. Without a block the
// getters give 0 and the setters do nothing.
KIV_BRIDGE_DEFINE(KivThread)

KivRThread::KivRThread() : _threadKey(0), _nativeBlock(0), _bound(false) {}

// destroyThread does the work when another thread drops the object. On the object's own thread it
// only sends a command, so the block is still there for the lines below.
KivRThread::~KivRThread() {
  destroyThread();
  // Dropped by its own thread: nobody can reach the block any more.
  KivThreadHandle block = _nativeBlock.exchange(0, std::memory_order_acq_rel);
  if (block != 0 && _threadKey.load(std::memory_order_acquire) == kiv::threadKey())
    _KivThreadDestroy(&block);
}

KivObject KivRThread::createAnother() { return KivObject(new KivRThread()); }

KivRThread *KivRThread::of(KivObject const &thread) {
  KivRObject *real = thread.getRealKivObj();
  return real ? KivBridgeCore::asReal<KivRThread>(real) : nullptr;
}

// Must run on the thread being bound, as it stores the caller's key. The fields are filled before
// the object enters the table, where others can find it.
void KivRThread::_init(KivThreadHandle nativeBlock) {
  _threadKey.store(kiv::threadKey(), std::memory_order_release);
  _nativeBlock.store(nativeBlock, std::memory_order_release);
  _bound.store(true, std::memory_order_release);
  KivThread self(static_cast<KivBridgeToObject *>(this));
  KivProcess::_addThreadToArray(self);
}

// Leaves the table before the fields are cleared, so a listed object still has its key. _bound
// stays true, which keeps a late _setCreatedBlock from bringing back the block of an ended thread.
void KivRThread::_deInit() {
  KivThread self(static_cast<KivBridgeToObject *>(this));
  KivProcess::_removeThreadFromArray(self);
  _threadKey.store(0, std::memory_order_release);
  _nativeBlock.store(0, std::memory_order_release);
}

void KivRThread::_setName(KivString const &name) { _name = name; }

void KivRThread::_setCreatedBlock(KivThreadHandle nativeBlock) {
  if (_bound.load(std::memory_order_acquire)) return;
  KivThreadHandle none = 0;
  // Stores only over 0, so a block that _init set since the test above is kept.
  _nativeBlock.compare_exchange_strong(none, nativeBlock, std::memory_order_acq_rel);
}

void KivRThread::destroyThread() {
  KivThreadHandle block = _nativeBlock.load(std::memory_order_acquire);
  if (block == 0) return;
  if (_threadKey.load(std::memory_order_acquire) == kiv::threadKey()) {
    // A thread cannot wait for its own end.
    _KivThreadSendCommand(block, 8);
    return;
  }
  long code = _KivThreadSendCommand(block, KIV_THREAD_CMD_STOP);
  if (code == KIV_ERR_THREAD_BAD_BLOCK) {
    // The block went with its thread (create flag 8).
    _nativeBlock.store(0, std::memory_order_release);
    return;
  }
  if (code != KIV_NATIVE_OK) return;
  // Waits without a time limit, looking every 50 ms: a thread that ends 120 ms after the first
  // look is noticed at about 150 ms.
  for (;;) {
    long status = 0;
    if (_KivThreadGetValue(block, &status) != KIV_NATIVE_OK) break;
    if (status & KIV_THREAD_VALUE_ENDED) break;
    _KivIODelay(50);
  }
  // Taken by exchange, so of several callers only one gets the handle and destroys the block; the
  // others see 0.
  KivThreadHandle owned = _nativeBlock.exchange(0, std::memory_order_acq_rel);
  if (owned != 0) _KivThreadDestroy(&owned);
}

uint64_t KivRThread::getThreadID() { return _threadKey.load(std::memory_order_acquire); }

KivString KivRThread::getThreadName() { return _name; }

// A result of 0 can mean no command, no block or a failed read; callers that test for the stop bit
// go on in all three cases.
long KivRThread::getCommand() {
  KivThreadHandle block = _nativeBlock.load(std::memory_order_acquire);
  long bits = 0;
  if (block == 0 || _KivThreadGetCommand(block, &bits) != KIV_NATIVE_OK) return 0;
  return bits;
}

void KivRThread::setCommand(long bits) {
  KivThreadHandle block = _nativeBlock.load(std::memory_order_acquire);
  if (block != 0) _KivThreadSendCommand(block, bits);
}

long KivRThread::getCreateFlags() {
  KivThreadHandle block = _nativeBlock.load(std::memory_order_acquire);
  long flags = 0;
  if (block == 0 || _KivThreadGetCreateFlags(block, &flags) != KIV_NATIVE_OK) return 0;
  return flags;
}

long KivRThread::getStatus() {
  KivThreadHandle block = _nativeBlock.load(std::memory_order_acquire);
  long status = 0;
  if (block == 0 || _KivThreadGetValue(block, &status) != KIV_NATIVE_OK) return 0;
  return status;
}

void KivRThread::setStatus(long value) {
  KivThreadHandle block = _nativeBlock.load(std::memory_order_acquire);
  if (block != 0) _KivThreadSetValue(block, value);
}

// ---------------------------------------------------------------------------
// Calls of the thread table.

void kivThreadAdoptCurrent() {
  KivThread thread(KivFactory::getObjectStatic(kivClassThread, 0, 0L));
  KivRThread *real = KivRThread::of(thread);
  if (!real) {
    // Before the class is registered the object is made here.
    thread = KivThread(static_cast<KivBridgeToObject *>(new KivRThread()));
    real = KivRThread::of(thread);
  }
  // An adopted thread gets a key and a place in the table but no block, so destroyThread returns
  // at once for it.
  if (real) real->_init(0);
}

bool kivThreadHasNativeBlock(void const *thread) {
  KivRThread *real = KivRThread::of(*static_cast<KivThread const *>(thread));
  return real && real->_hasNativeBlock();
}

void kivThreadObjectFree(void *thread) { static_cast<KivThread *>(thread)->freeBridge(); }
