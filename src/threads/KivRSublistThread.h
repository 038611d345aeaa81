// The real sub-list runnable (see <KivSublistThread.h>), and what the
// collector reads of it: whether its thread ended, since when it sits in
// one readNext, and whether the collector counted it finished.
#ifndef KIV_THREADS_KIVRSUBLISTTHREAD_H
#define KIV_THREADS_KIVRSUBLISTTHREAD_H

#include <KivIPC.h>
#include <KivList.h>
#include <KivSublistThread.h>

#include <atomic>
#include <cstdint>
#include <string>

class KivRSublistThread : public KivRRunnable {
  KIV_REAL_CLASS(KivSublistThread)

 public:
  // The pause between passes (milliseconds).
  static constexpr long kPauseMs = 50;

  KivRSublistThread();
  KivRSublistThread(KivRSublistThread const &other);
  KivRSublistThread &operator=(KivRSublistThread const &other);
  ~KivRSublistThread() override;
  KivObject createAnother() override;

  // The name for the collector's messages (set before the thread starts).
  void _setName(std::string const &name) { _name = name; }
  std::string const &_getName() const { return _name; }
  // Set after the thread's last write to its channel.
  bool _hasEnded() const { return _ended.load(std::memory_order_acquire); }
  // Milliseconds the thread has spent inside its current readNext, -1 when
  // it is not inside one.
  long _readingForMs() const;
  // The collector's own mark: the sub-list counts as finished. Read and
  // written by the collector's thread only.
  bool _finished;

  // The runnable behind a handle, or null.
  static KivRSublistThread *of(KivObject const &runnable);

 private:
  KivList _list;
  KivIPC _ipc;
  int32_t _chunks;
  std::string _name;
  std::atomic<bool> _started;
  std::atomic<bool> _ended;
  // Steady-clock milliseconds when the current readNext began, 0 outside.
  std::atomic<int64_t> _readSince;
};

// Channel messages: a 32-bit record token naming a heap handle (made with
// KivFactory::newBridge) on the object, of kind kivClassSublistThread for
// an announced runnable and kivClassList for a chunk. Write makes the heap
// handle and its token and writes the token; false (nothing written, the
// handle freed) when either cannot be made. Take resolves a value read from
// a channel: the heap handle, no longer in the table (the caller frees it
// with KivFactory::freeBridge), or null for 0 and, with one debug line, a
// stale, unknown or wrong-kind value. Drain takes and frees every value
// left in a channel.
KIV_INTERNAL bool kivCompoundMessageWrite(KivIPC const &channel, KivObject const &object,
                                          uint32_t kind);
KIV_INTERNAL KivObject *kivCompoundMessageTake(long value, uint32_t kind);
KIV_INTERNAL void kivCompoundMessageDrain(KivIPC const &channel, uint32_t kind);

// Every live sub-list runnable and collector enters its channel here (and
// leaves on destruction); the last shut-down, once their threads ended,
// drains them all before the token table goes.
KIV_INTERNAL void kivCompoundChannelEnter(KivRRunnable *runnable, uint32_t kind);
KIV_INTERNAL void kivCompoundChannelLeave(KivRRunnable *runnable);
KIV_INTERNAL void kivCompoundChannelsDrain();

#endif
