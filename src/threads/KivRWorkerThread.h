// The real worker (see <KivWorkerThread.h>) and the pool calls that its
// commands make on the process's worker pool.
#ifndef KIV_THREADS_KIVRWORKERTHREAD_H
#define KIV_THREADS_KIVRWORKERTHREAD_H

#include <KivIPC.h>
#include <KivThread.h>
#include <KivWorkerThread.h>

#include <cstdint>

class KivArray;
class KivDOMElement;
class KivEvent;

// The pool commands (their actions' tags) and the worker number's element.
enum KivWorkerTag : long {
  kivTagGetThreadList = 0x400b8,
  kivTagAddWorkerThread = 0x4007d,
  kivTagSuspendWorkerThread = 0x4007e,
  kivTagResumeWorkerThread = 0x400af,
  kivTagDeleteWorkerThread = 0x4007f,
  kivTagNumID = 0x40063,
};

class KivRWorkerThread : public KivRRunnable {
  KIV_REAL_CLASS(KivWorkerThread)

 public:
  // Longest wait of one pass, and the least time a pass takes.
  static constexpr long kPassMs = 200;

  KivRWorkerThread();
  ~KivRWorkerThread() override;
  KivObject createAnother() override;
  int run() override;
  // The pool commands of the delivered event: dispatch with its action
  // element, event object and parameters.
  void eventHandler(KivEvent &event) override;

  // Carries out each pool command that a child of holder names, in order
  // (kivPoolDispatch with the worker pool's "AddWorkerThread",
  // "SuspendWorkerThread", "ResumeWorkerThread" and "DeleteWorkerThread").
  void dispatch(KivDOMElement &holder, KivDOMElement &eventObject, KivDOMElement &parameters);

  // The worker behind a handle, or null.
  static KivRWorkerThread *of(KivObject const &worker);

 private:
  uint32_t _passes;
  KivIPC _ipc;
  KivThread _thread;
};

// Registers the worker's prototype with the factory.
KIV_INTERNAL void kivWorkerClassRegister();

// ---------------------------------------------------------------------------
// The worker pool's commands, under the pool's lock (nothing happens once
// shut-down began). Each first joins the deleted workers' threads that have
// ended.

// A new worker appended to the pool (made first when missing) and started;
// empty when none could be made.
KIV_INTERNAL KivWorkerThread kivWorkerPoolAdd();
// Sends command bits to the thread of the first worker, from the last
// index down, whose number is token; with remove, takes that worker out of
// the pool (its thread ends on its own and is joined later). Whether one
// was found (false without a pool).
KIV_INTERNAL bool kivWorkerPoolSend(uint32_t token, long command, bool remove);
// A copy of the pool's members, in pool order (empty without a pool).
KIV_INTERNAL KivArray kivWorkerPoolSnapshot();
// Number of deleted workers whose threads are not joined yet.
KIV_INTERNAL long kivWorkerPoolRetiredCount();

#endif
