// Workers of the worker pool: the run loop, the handler that runs the
// queued items, and the pool commands.
#include <KivArray.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivProcess.h>
#include <KivThread.h>
#include <KivWorkerThread.h>

#include <chrono>

#include "core/KivProcessUpper.h"
#include "native/_KivIODelay.h"
#include "native/_KivThread.h"
#include "threads/KivPoolCommands.h"
#include "threads/KivRWorkerThread.h"
#include "threads/_KivWork.h"

KIV_BRIDGE_DEFINE(KivWorkerThread)

namespace {

typedef std::chrono::steady_clock Clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

bool hasErrors(KivThread &thread) {
  KivDOMElement stack = thread.getErrors();
  return stack.getRealObj() && stack.hasChildNodes();
}

// Empties the thread's error stack, entries of ID 0 included (clearErrors
// stops at them).
void dropErrors(KivThread &thread) {
  KivDOMElement stack = thread.getErrors();
  if (!stack.getRealObj()) return;
  while (stack.hasChildNodes()) {
    KivDOMNode first = stack.getFirstChild();
    if (!first.getRealObj()) break;
    stack.removeChild(first);
  }
}

// The worker pool's commands.
KivPoolCommands const kWorkerPoolCommands = {kivTagAddWorkerThread,
                                             kivTagSuspendWorkerThread,
                                             kivTagResumeWorkerThread,
                                             kivTagDeleteWorkerThread,
                                             []() -> KivObject { return kivWorkerPoolAdd(); },
                                             kivWorkerPoolSend,
                                             kivWorkerPoolSnapshot};

}  // namespace

KivRWorkerThread::KivRWorkerThread() : _passes(0) {
  // The channel class may not be registered: the channel is then empty.
  _ipc = KivIPC(getObject(kivClassIPC));
}

KivRWorkerThread::~KivRWorkerThread() = default;

KivObject KivRWorkerThread::createAnother() { return KivObject(new KivRWorkerThread()); }

KivRWorkerThread *KivRWorkerThread::of(KivObject const &worker) {
  KivRObject *real = worker.getRealKivObj();
  return real ? KivBridgeCore::asReal<KivRWorkerThread>(real) : nullptr;
}

void KivRWorkerThread::setIPC(KivIPC &ipc) { _ipc = ipc; }
KivIPC KivRWorkerThread::getIPC() { return _ipc; }
void KivRWorkerThread::setThread(KivThread &thread) { _thread = thread; }
KivThread KivRWorkerThread::getThread() { return _thread; }

int KivRWorkerThread::run() {
  // Commands are read through the running thread's own object. The
  // component-object runtime that a worker would set up has no counterpart
  // here.
  KivThread self = KivProcess::getCurrThread();
  bool suspended = false;
  int result = 1;
  for (;;) {
    if (kivProcessShuttingDown()) break;
    Clock::time_point start = Clock::now();
    long command = self.getCommand();
    bool runHandler;
    if (command == KIV_THREAD_CMD_RUN) {
      suspended = false;
      runHandler = true;
    } else if (command == KIV_THREAD_CMD_SUSPEND) {
      suspended = true;
      runHandler = false;
    } else {
      runHandler = !suspended;
    }
    if (runHandler) {
      result = handler();
      if (result == 0) break;
    }
    // A pass takes at least its 200 ms: the handler's own wait normally
    // fills them, a suspended worker sleeps them (a last pass need not).
    bool last = (command & KIV_THREAD_CMD_STOP) != 0;
    long spent = msSince(start);
    if (!last && spent < kPassMs && !kivProcessShuttingDown())
      _KivIODelay(static_cast<unsigned long>(kPassMs - spent));
    ++_passes;
    if (last) break;
  }
  return result;
}

int KivRWorkerThread::handler() {
  // One pass: items until a wait of what is left of the pass's 200 ms runs
  // empty, or until the pass is over after an item; then the loop reads
  // its commands again.
  KivThread self = KivProcess::getCurrThread();
  Clock::time_point start = Clock::now();
  for (;;) {
    long left = kPassMs - msSince(start);
    if (left < 0) left = 0;
    _KivWork *item = kivProcessGetWorkWithin(left);
    if (!item) break;
    // Each item starts on an empty error stack; whatever it leaves there is
    // logged (which publishes "LogError") and dropped.
    dropErrors(self);
    item->execute();
    if (hasErrors(self)) {
      self.logErrors();
      dropErrors(self);
    }
    if (msSince(start) >= kPassMs) break;
  }
  return 1;
}

void KivRWorkerThread::eventHandler(KivEvent &event) {
  kivPoolDispatchEvent(*this, kWorkerPoolCommands, event);
}

void KivRWorkerThread::dispatch(KivDOMElement &holder, KivDOMElement &eventObject,
                                KivDOMElement &parameters) {
  kivPoolDispatch(*this, kWorkerPoolCommands, holder, eventObject, parameters);
}

void kivWorkerClassRegister() {
  KivFactory::registerInternalClass(new KivWorkerThread(), new KivRWorkerThread());
}
