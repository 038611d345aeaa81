// The collector: announced sub-list runnables, their chunks appended to
// their lists and published as "NotifyNewSearchResults".
#include <KivArray.h>
#include <KivCollectorThread.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivSublistThread.h>
#include <KivThread.h>

#include "core/KivLogSink.h"
#include "native/_KivIODelay.h"
#include "native/_KivThread.h"
#include "threads/KivRCollectorThread.h"
#include "threads/KivRCompoundList.h"
#include "threads/KivRSublistThread.h"

// Gathers what the sub-list reading threads produce: run() repeats handler(), which first takes
// newly announced runnables from the shared channel and then at most one chunk from each
// runnable's own channel. Writers call _announce(), which raises _active; _finish() lowers it once
// per runnable, on an empty chunk, an ended thread or a read timeout. The lock _state covers
// _active, _ending and the handles, so an announcement is either counted before the collector
// decides to end or refused.
KIV_BRIDGE_DEFINE(KivCollectorThread)

KivRCollectorThread::KivRCollectorThread() : _passes(0), _active(0), _ending(false) {
  _ipc = KivIPC(getObject(kivClassIPC));
  kivCompoundChannelEnter(this, kivClassSublistThread);
}

KivRCollectorThread::KivRCollectorThread(KivRCollectorThread const &other)
    : KivRRunnable(), _passes(0), _active(0), _ending(false) {
  *this = other;
  kivCompoundChannelEnter(this, kivClassSublistThread);
}

KivRCollectorThread &KivRCollectorThread::operator=(KivRCollectorThread const &other) {
  if (this == &other) return *this;
  KivArray runnables;
  KivIPC ipc;
  int32_t passes, active;
  {
    // The two locks are taken one after the other, not together: two collectors assigned to each
    // other at once would otherwise wait for each other. _ending is not copied.
    std::lock_guard<std::mutex> guard(const_cast<KivRCollectorThread &>(other)._state);
    runnables = other._runnables;
    ipc = other._ipc;
    passes = other._passes;
    active = other._active;
  }
  std::lock_guard<std::mutex> guard(_state);
  _runnables = runnables;
  _ipc = ipc;
  _passes = passes;
  _active = active;
  return *this;
}

KivRCollectorThread::~KivRCollectorThread() {
  kivCompoundChannelLeave(this);
  // Announcements that were never read go with the collector.
  kivCompoundMessageDrain(_ipc, kivClassSublistThread);
}

KivObject KivRCollectorThread::createAnother() { return KivObject(new KivRCollectorThread()); }

KivRCollectorThread *KivRCollectorThread::of(KivObject const &collector) {
  KivRObject *real = collector.getRealKivObj();
  return real != nullptr ? KivBridgeCore::asReal<KivRCollectorThread>(real) : nullptr;
}

void KivRCollectorThread::setIPC(KivIPC &ipc) {
  std::lock_guard<std::mutex> guard(_state);
  _ipc = ipc;
}

KivIPC KivRCollectorThread::getIPC() {
  std::lock_guard<std::mutex> guard(_state);
  return _ipc;
}

void KivRCollectorThread::setSublistThreadArray(KivArray &array) {
  std::lock_guard<std::mutex> guard(_state);
  _runnables = array;
}

int KivRCollectorThread::isDone() {
  std::lock_guard<std::mutex> guard(_state);
  return _active == 0 ? 1 : 0;
}

bool KivRCollectorThread::_announce(KivSublistThread const &runnable) {
  KivIPC ipc;
  {
    std::lock_guard<std::mutex> guard(_state);
    if (_ending) return false;
    // Counted before the message is written, so the collector cannot take the runnable while the
    // count still lacks it. A failed write takes the count back and still returns true: false
    // means only that the collector is ending.
    ++_active;
    ipc = _ipc;
  }
  if (!kivCompoundMessageWrite(ipc, runnable, kivClassSublistThread)) {
    std::lock_guard<std::mutex> guard(_state);
    --_active;
  }
  return true;
}

bool KivRCollectorThread::_isEnding() {
  std::lock_guard<std::mutex> guard(_state);
  return _ending;
}

void KivRCollectorThread::_rearm() {
  // Call only after the old thread has ended: run() sets _ending on its way out and would undo an
  // earlier reset.
  std::lock_guard<std::mutex> guard(_state);
  _ending = false;
}

bool KivRCollectorThread::_finish(KivRSublistThread *runnable) {
  // _finished lets the count drop once per runnable, even when a timed-out one later delivers its
  // empty chunk. With two active, the first finish leaves 1 and returns false, the second returns
  // true.
  if (runnable == nullptr || runnable->_finished) return false;
  runnable->_finished = true;
  std::lock_guard<std::mutex> guard(_state);
  if (_active > 0) --_active;
  return _active == 0;
}

int KivRCollectorThread::run() {
  KivThread self = KivProcess::getCurrThread();
  int result = 1;
  for (;;) {
    // Read before the pass, so a stop seen here is still followed by one full pass over the
    // channels.
    long const command = self.getCommand();
    result = handler();
    if (result == 0) break;
    _KivIODelay(kPauseMs);
    ++_passes;
    if (command & KIV_THREAD_CMD_STOP) break;
  }
  std::lock_guard<std::mutex> guard(_state);
  _ending = true;
  return result;
}

int KivRCollectorThread::handler() {
  KivIPC ipc;
  KivArray runnables;
  {
    // Only the handles are taken under the lock; it is not held while channels are read and
    // results are published.
    std::lock_guard<std::mutex> guard(_state);
    ipc = _ipc;
    runnables = _runnables;
  }
  if (runnables.getRealKivObj() == nullptr) {
    KivArray made(getObject(kivClassArray));
    std::lock_guard<std::mutex> guard(_state);
    // Tested again: setSublistThreadArray() may have set an array while this one was being made
    // without the lock.
    if (_runnables.getRealKivObj() == nullptr) _runnables = made;
    runnables = _runnables;
  }
  if (runnables.getRealKivObj() == nullptr) return 1;

  // Announcements (each already counted active by its writer).
  if (ipc.getRealKivObj() != nullptr && ipc.isEmpty() == 0) {
    for (;;) {
      long const value = ipc.readInt();
      if (value == 0) break;
      KivObject const *heap = kivCompoundMessageTake(value, kivClassSublistThread);
      if (heap == nullptr) continue;
      KivSublistThread runnable(*heap);
      KivFactory::freeBridge(heap);
      runnables.addElement(runnable);
    }
  }

  bool reachedZero = false;
  // The setting is in seconds, _readingForMs() in ms: 60 becomes 60000, and exactly 60000 ms is
  // not yet late.
  long const timeoutMs = kivSublistReadTimeout.load(std::memory_order_relaxed) * 1000;
  for (long k = runnables.size() - 1; k >= 0; --k) {
    KivSublistThread runnable(runnables.at(k));
    if (runnable.getRealKivObj() == nullptr) continue;
    KivIPC channel = runnable.getIPC();
    if (channel.getRealKivObj() == nullptr) continue;
    KivRSublistThread *real = KivRSublistThread::of(runnable);
    // Read before the channel: every write came before the end mark.
    bool const ended = real != nullptr && real->_hasEnded();
    if (channel.isEmpty() != 0) {
      // A finished runnable is skipped only while its channel is empty, so chunks that arrive
      // after a timeout are still appended.
      if (real == nullptr || real->_finished) continue;
      if (ended) {
        reachedZero = _finish(real) || reachedZero;
      } else {
        long const reading = real->_readingForMs();
        if (reading >= 0 && reading > timeoutMs) {
          kivLogf(KIV_LOG_WARNING, "Collector: sub-list %s gave nothing for %ld s",
                  real->_getName().c_str(), timeoutMs / 1000);
          reachedZero = _finish(real) || reachedZero;
        }
      }
      continue;
    }
    KivObject const *heap = kivCompoundMessageTake(channel.readInt(), kivClassList);
    if (heap == nullptr) continue;
    KivList chunk(*heap);
    KivFactory::freeBridge(heap);
    long const n = chunk.size();
    if (n == 0) {
      if (real != nullptr) reachedZero = _finish(real) || reachedZero;
      continue;
    }
    KivDOMElement action(getObject(kivClassParameters));
    KivList list = runnable.getList();
    for (long j = 0; j < n; ++j) list.add(chunk.elementAt(j));
    action.set(KivString("NotifyNewSearchResults"));
    KivDOMElement object(getObject(kivClassDomElement));
    KivDOMElement idx = chunk.get(KivString("Idx"));
    // appendChild() would move the node out of the chunk, which is published too; hence the clone.
    if (idx.getRealKivObj() != nullptr) object.appendChild(idx.cloneNode(1));
    KivProcess::getDispatcher().publish(action, object, chunk);
  }

  // The collector ends only while no announced sub-list is unfinished: an
  // announcement written during this pass keeps it running.
  std::lock_guard<std::mutex> guard(_state);
  // _finish() let go of the lock, so _active is tested again: if a new runnable was announced
  // after the last one finished, it is 1 and the collector goes on. Setting _ending under the same
  // lock makes later announcements fail.
  if (reachedZero && _active == 0) {
    _ending = true;
    return 0;
  }
  return 1;
}
