// The real reader (see <KivReaderThread.h>) and the pool calls that its
// commands make on the process's reader pool.
#ifndef KIV_THREADS_KIVRREADERTHREAD_H
#define KIV_THREADS_KIVRREADERTHREAD_H

#include <KivIPC.h>
#include <KivReaderThread.h>
#include <KivTCPServer.h>
#include <KivTCPStream.h>
#include <KivThread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class KivArray;
class KivDOMElement;
class KivEvent;
struct _KivVoidPtrVector;

// The reader pool's commands (their actions' tags).
enum KivReaderTag : long {
  kivTagAddReaderThread = 0x400c6,
  kivTagSuspendReaderThread = 0x400c7,
  kivTagResumeReaderThread = 0x400c9,
  kivTagDeleteReaderThread = 0x400c8,
};

class KivRReaderThread : public KivRRunnable {
  KIV_REAL_CLASS(KivReaderThread)

 public:
  // A sleeping pass, an empty collecting poll, and the longest wait for the
  // wake-up connection (milliseconds).
  static constexpr long kSleepMs = 50;
  static constexpr long kCollectPollMs = 10;
  static constexpr long kWakeUpWaitMs = 10000;

  KivRReaderThread();
  ~KivRReaderThread() override;
  KivObject createAnother() override;
  int run() override;
  void eventHandler(KivEvent &event) override;

  // Carries out each pool command that a child of holder names, in order
  // (as the worker pool's dispatch does for workers).
  void dispatch(KivDOMElement &holder, KivDOMElement &eventObject, KivDOMElement &parameters);

  // The wake-up listener hands the reader its own wake-up connection here.
  void _setWakeUpItem(_KivTCPStreamWork *item);
  // Whether the wake-up listener handed over a connection not yet taken.
  bool _hasWakeUpItem() const { return _wakeUpItem.load(std::memory_order_acquire) != nullptr; }
  // Whether the reader left collecting (for tests).
  bool _serving() const { return _isServing.load(std::memory_order_acquire); }
  // The connections collected so far (for tests: read on the reader's
  // thread only, or after it ended).
  _KivVoidPtrVector *_items() { return _streams; }

  // The reader behind a handle, or null.
  static KivRReaderThread *of(KivObject const &reader);

 private:
  void _append(void *item);
  void _drainQueue();
  bool _takeWakeUpItem();

  uint32_t _passes;
  KivIPC _ipc;
  KivThread _thread;
  _KivVoidPtrVector *_streams;
  std::mutex _wakeLock;
  KivTCPStream _wakeUpStream;
  KivTCPServer _server;
  std::atomic<_KivTCPStreamWork *> _wakeUpItem;
  std::atomic<bool> _isServing;
};

// Registers the reader's prototype with the factory.
KIV_INTERNAL void kivReaderClassRegister();

// ---------------------------------------------------------------------------
// The reader pool's commands, under the pool's lock (nothing happens once
// shut-down began); each first joins the deleted readers' threads that have
// ended.

// A new reader appended to the pool (made first when missing) and started;
// empty when none could be made.
KIV_INTERNAL KivReaderThread kivReaderPoolAdd();
// Sends command bits to the thread of the first reader, from the last index
// down, whose number is token, and wakes it; with remove, takes it out of
// the pool (its thread ends on its own and is joined later). Whether one
// was found.
KIV_INTERNAL bool kivReaderPoolSend(uint32_t token, long command, bool remove);
// A copy of the pool's members, in pool order (empty without a pool).
KIV_INTERNAL KivArray kivReaderPoolSnapshot();
// Number of deleted readers whose threads are not joined yet.
KIV_INTERNAL long kivReaderPoolRetiredCount();

// Starts the wake-up listener of reader ("KIV Reader Listener"): it accepts
// on server only the connection from peerAddress:peerPort. Its thread, or
// an empty handle.
KIV_INTERNAL KivThread kivStartReaderListener(KivTCPServer const &server, uint32_t peerAddress,
                                              unsigned short peerPort,
                                              KivReaderThread const &reader);

#endif
