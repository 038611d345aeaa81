// Sub-list runnables: one chunk of their list per pass, sent to the
// collector over their channel; and the channel messages both use.
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivSublistThread.h>
#include <KivThread.h>

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "core/KivLogSink.h"
#include "core/KivRecordToken.h"
#include "native/_KivIODelay.h"
#include "native/_KivThread.h"
#include "threads/KivRCollectorThread.h"
#include "threads/KivRSublistThread.h"

// Chunks of a list travel to a collector as heap objects: kivCompoundMessageWrite puts one in the
// token table and sends its token as an integer, and kivCompoundMessageTake turns the integer back
// into the object, which its caller then owns. run calls handler until a pass gives 0 or a stop is
// read, so the list has to be set before the thread starts. Live runnables stand in a list under
// one mutex, through which kivCompoundChannelsDrain finds the channels whose messages still wait
// to be freed.
KIV_BRIDGE_DEFINE(KivSublistThread)

namespace {

// _readingForMs takes the difference of two such values, so the added 1 cancels out. The steady
// clock keeps changes of the system time out of the result.
int64_t nowMs() {
  return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count()) +
         1;  // never 0, which means "not reading"
}

// The pointers own nothing, so a runnable has to leave before it is gone. The number beside a
// pointer tells kivCompoundChannelsDrain which class to cast it to, so it must match the real
// class.
struct LiveRunnables {
  std::mutex lock;
  std::vector<std::pair<KivRRunnable *, uint32_t>> entries;
};

// Never destroyed: runnables may outlive the library.
LiveRunnables &live() {
  static LiveRunnables *l = new LiveRunnables();
  return *l;
}

}  // namespace

// ---------------------------------------------------------------------------
// Channel messages.

void kivCompoundChannelEnter(KivRRunnable *runnable, uint32_t kind) {
  LiveRunnables &l = live();
  std::lock_guard<std::mutex> guard(l.lock);
  l.entries.emplace_back(runnable, kind);
}

void kivCompoundChannelLeave(KivRRunnable *runnable) {
  LiveRunnables &l = live();
  std::lock_guard<std::mutex> guard(l.lock);
  for (size_t i = 0; i < l.entries.size(); ++i) {
    if (l.entries[i].first != runnable) continue;
    l.entries.erase(l.entries.begin() + static_cast<long>(i));
    return;
  }
}

void kivCompoundChannelsDrain() {
  // Copies of the channels first: freeing a message may destroy a runnable,
  // which leaves the list.
  std::vector<std::pair<KivIPC, uint32_t>> channels;
  {
    LiveRunnables &l = live();
    std::lock_guard<std::mutex> guard(l.lock);
    for (auto const &e : l.entries) {
      KivIPC ipc;
      if (e.second == kivClassList)
        ipc = static_cast<KivRSublistThread *>(e.first)->getIPC();
      else
        ipc = static_cast<KivRCollectorThread *>(e.first)->getIPC();
      channels.emplace_back(ipc, e.second);
    }
  }
  // The mutex is released by now. It is not recursive: a runnable destroyed in this loop would
  // block for good in kivCompoundChannelLeave if this thread still held it.
  for (auto &c : channels) kivCompoundMessageDrain(c.first, c.second);
}

// After true the heap object belongs to whoever takes the token; after false nothing was sent.
bool kivCompoundMessageWrite(KivIPC const &channel, KivObject const &object, uint32_t kind) {
  KivObject *heap = KivFactory::newBridge(object);
  if (heap == nullptr) return false;
  uint32_t const token = kivTokenPut(heap, kind);
  if (token == 0) {
    KivObject const *gone = heap;
    KivFactory::freeBridge(gone);
    kivLogLine(KIV_LOG_WARNING, "Compound list: the token table is full: a message is dropped");
    return false;
  }
  // The token's bits survive the signed channel value: 0x80000001 is sent as -2147483647, and the
  // cast to uint32_t in kivCompoundMessageTake gives 0x80000001 again, even where long has 64
  // bits.
  channel.write(static_cast<long>(static_cast<int32_t>(token)));
  return true;
}

KivObject *kivCompoundMessageTake(long value, uint32_t kind) {
  if (value == 0) return nullptr;
  uint32_t const token = static_cast<uint32_t>(value);
  void *record = kivTokenGet(token, kind);
  if (record == nullptr) {
    kivLogf(KIV_LOG_DEBUG, "Compound list: channel value 0x%08x names nothing: skipped",
            static_cast<unsigned>(token));
    return nullptr;
  }
  // The table gives up its entry here, as the caller may free the object at any time from now on.
  kivTokenDrop(token);
  return static_cast<KivObject *>(record);
}

void kivCompoundMessageDrain(KivIPC const &channel, uint32_t kind) {
  if (channel.getRealKivObj() == nullptr) return;
  while (channel.isEmpty() == 0) {
    long const value = channel.readInt();
    if (value == 0) continue;
    KivObject const *heap = kivCompoundMessageTake(value, kind);
    if (heap != nullptr) KivFactory::freeBridge(heap);
  }
}

// ---------------------------------------------------------------------------
// The runnable.

KivRSublistThread::KivRSublistThread()
    : _finished(false), _chunks(0), _started(false), _ended(false), _readSince(0) {
  _ipc = KivIPC(getObject(kivClassIPC));
  // Entered last, with _ipc already set, since a drain on another thread may ask for the channel
  // from this point on.
  kivCompoundChannelEnter(this, kivClassList);
}

// The copy takes over the list and the position but not the run state: copied at _chunks 3, it
// reads on from there as a runnable that has not started. It enters the live list under its own
// address, which its destructor removes.
KivRSublistThread::KivRSublistThread(KivRSublistThread const &other)
    : KivRRunnable(),
      _finished(false),
      _list(other._list),
      _ipc(other._ipc),
      _chunks(other._chunks),
      _name(other._name),
      _started(false),
      _ended(false),
      _readSince(0) {
  kivCompoundChannelEnter(this, kivClassList);
}

// The flags and the read stamp stay, as they describe this object's own run. Its entry in the live
// list stays valid too, because the address is the same.
KivRSublistThread &KivRSublistThread::operator=(KivRSublistThread const &other) {
  if (this != &other) {
    _list = other._list;
    _ipc = other._ipc;
    _chunks = other._chunks;
    _name = other._name;
  }
  return *this;
}

KivRSublistThread::~KivRSublistThread() {
  // Leaving comes first: it waits for the lock, so a drain that is just reading this runnable's
  // channel finishes before the members go.
  kivCompoundChannelLeave(this);
  // Chunks that no collector took go with their runnable.
  kivCompoundMessageDrain(_ipc, kivClassList);
}

KivObject KivRSublistThread::createAnother() { return KivObject(new KivRSublistThread()); }

KivRSublistThread *KivRSublistThread::of(KivObject const &runnable) {
  KivRObject *real = runnable.getRealKivObj();
  return real != nullptr ? KivBridgeCore::asReal<KivRSublistThread>(real) : nullptr;
}

// Gives -1 while no read is under way. A read stamped 1001 and asked about at 1251 gives 250.
long KivRSublistThread::_readingForMs() const {
  int64_t const since = _readSince.load(std::memory_order_acquire);
  if (since == 0) return -1;
  int64_t const d = nowMs() - since;
  return d < 0 ? 0 : static_cast<long>(d);
}

void KivRSublistThread::setList(KivList &list) {
  if (_started.load(std::memory_order_acquire)) {
    kivLogLine(KIV_LOG_WARNING, "Sub-list: setList after the thread started is ignored");
    return;
  }
  _list = list;
}

KivList KivRSublistThread::getList() { return _list; }
KivIPC KivRSublistThread::getIPC() { return _ipc; }

int KivRSublistThread::run() {
  _started.store(true, std::memory_order_release);
  KivThread self = KivProcess::getCurrThread();
  int result = 0;
  for (;;) {
    // Read before the handler runs, so a stop found here still lets this pass send its chunk.
    long const command = self.getCommand();
    result = handler();
    if (result == 0) break;
    _KivIODelay(kPauseMs);
    ++_chunks;
    if (command & KIV_THREAD_CMD_STOP) break;
  }
  // After the last write: the collector counts an ended runnable whose
  // channel is empty as finished.
  _ended.store(true, std::memory_order_release);
  return result;
}

int KivRSublistThread::handler() {
  if (_list.getRealKivObj() == nullptr) return 0;
  _readSince.store(nowMs(), std::memory_order_release);
  // The argument grows by 50 with each finished pass: 0 at first, 150 when _chunks is 3. The
  // stamps around the call let another thread see how long the read has been going on.
  KivList chunk = _list.readNext(50L * _chunks);
  _readSince.store(0, std::memory_order_release);
  if (chunk.getRealKivObj() == nullptr) return 0;
  KivDOMElement idx = _list.get(KivString("Idx"));
  // A clone, because under DOM rules appending the node itself would take it out of _list and
  // later chunks would go without it.
  if (idx.getRealKivObj() != nullptr) chunk.appendChild(idx.cloneNode(1));
  long const entries = chunk.size();
  // Sent before the size decides the result, so a chunk of size 0 still reaches the channel and
  // then ends run.
  if (!kivCompoundMessageWrite(_ipc, chunk, kivClassList)) return 0;
  return entries > 0 ? 1 : 0;
}
