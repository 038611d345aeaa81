// KivProcess: start-up and shut-down of the process context, the singleton
// slots, the process and thread IDs, the instance handle, the signal hook and
// the allocator. The members that need a higher layer's classes are defined
// in that layer's sources: registered errors in src/xml/KivProcessErrors.cpp,
// the configuration's singletons in src/services/KivProcessSingletons.cpp,
// the logging entry points in src/logger/KivProcessLog.cpp and the thread
// services in src/threads.
#include <KivProcess.h>

#include "core/KivAttach.h"
#include "core/KivLogSink.h"
#include "core/KivProcessPlatform.h"
#include "core/KivProcessSingleton.h"
#include "core/KivProcessUpper.h"
#include "memory/KivAlloc.h"

namespace {

KivStartupRecord const kStartup = {kivLockProcess, kivSlotProcessMagic, kivSlotProcessCount,
                                   0x82A3DC98u, "KivProcess"};

void setWord(KivProcessSlot slot, KivProcessLock lock, KivWord v) {
  kiv::NumberedLock guard(lock);
  KivGlobalSet(KIV_SCOPE_PROCESS, slot, v);
}

KivWord getWord(KivProcessSlot slot, KivProcessLock lock) {
  kiv::NumberedLock guard(lock);
  return KivGlobalGet(KIV_SCOPE_PROCESS, slot);
}

inline KivObject *stored(KivProcessSlot slot) {
  return reinterpret_cast<KivObject *>(KivGlobalGet(KIV_SCOPE_PROCESS, slot));
}

}  // namespace

bool kivProcessShuttingDown() { return KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotShuttingDown) == 1; }

void kivSingletonGet(KivProcessSlot slot, KivProcessLock lock, KivObject &out,
                     KivSingletonMaker make) {
  kiv::NumberedLock guard(lock);
  if (!guard.held()) {
    out = KivObject();
    return;
  }
  KivObject *s = stored(slot);
  if (s == nullptr && make != nullptr && !kivProcessShuttingDown()) {
    s = make();
    KivGlobalSet(KIV_SCOPE_PROCESS, slot, reinterpret_cast<KivWord>(s));
  }
  if (s != nullptr)
    out.KivObject::operator=(*s);
  else
    out.KivObject::operator=(KivObject());
}

void kivSingletonSet(KivProcessSlot slot, KivProcessLock lock, KivObject *copy) {
  KivObject *old;
  {
    kiv::NumberedLock guard(lock);
    if (!guard.held()) {
      if (copy != nullptr) copy->freeBridge();
      return;
    }
    old = stored(slot);
    KivGlobalSet(KIV_SCOPE_PROCESS, slot, reinterpret_cast<KivWord>(copy));
  }
  if (old != nullptr) old->freeBridge();
}

void KivProcess::init() {
  long const count = KivStartupRecordInit(kStartup, true);
  if (count == 1) {
    setWord(kivSlotProcessId, kivLockProcessId, static_cast<KivWord>(kivSystemProcessId()));
    setWord(kivSlotInstanceHandle, kivLockInstanceHandle,
            reinterpret_cast<KivWord>(kivAttachModuleHandle()));
    // The last destroy freed the singletons; from here on getters make them.
    setWord(kivSlotShuttingDown, kivLockShuttingDown, 0);
    kivProcessThreadsInit();
  }
  if (count > 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockProcess);
  kivLogf(2, "Initializating KivProcess, invocation #%ld, for current process", count);
}

void KivProcess::notifyKivDestroy() {
  logDebugString("Pre Destroy KivProcess");
  setWord(kivSlotShuttingDown, kivLockShuttingDown, 1);
  kivProcessThreadsStop();
  setWord(kivSlotProcessId, kivLockProcessId, 0);
  setWord(kivSlotInstanceHandle, kivLockInstanceHandle, 0);
  kivSingletonSet(kivSlotDispatcher, kivLockDispatcher, nullptr);
}

void KivProcess::destroy() {
  long const count = KivStartupRecordDestroy(kStartup, true);
  if (count < 0) return;
  if (count == 0) {
    logDebugString("Destroying KivProcess");
    // The shutting-down flag stays set: nothing is made again until the
    // next first init.
    setWord(kivSlotShuttingDown, kivLockShuttingDown, 1);
    kivSingletonSet(kivSlotDispatcher, kivLockDispatcher, nullptr);
    kivSingletonSet(kivSlotServices, kivLockServices, nullptr);
    kivSingletonSet(kivSlotConfiguration, kivLockConfiguration, nullptr);
    kivSingletonSet(kivSlotErrors, kivLockErrors, nullptr);
    kivSingletonSet(kivSlotTimezones, kivLockTimezones, nullptr);
    kivSingletonSet(kivSlotTagManager, kivLockTags, nullptr);
    kivProcessThreadsDestroy();
  }
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockProcess);
}

void *KivProcess::allocate(long size) {
  return size < 0 ? nullptr : kivAlloc(static_cast<size_t>(size));
}

void KivProcess::free(void *p) { kivFree(p); }

long KivProcess::getProcessID() {
  return static_cast<long>(getWord(kivSlotProcessId, kivLockProcessId));
}

long KivProcess::getCurrThreadID() { return kivSystemThreadId(); }

void *KivProcess::getInstanceHandle() { return kivAttachModuleHandle(); }

void KivProcess::setInstanceHandle(void *handle) {
  setWord(kivSlotInstanceHandle, kivLockInstanceHandle, reinterpret_cast<KivWord>(handle));
}

void KivProcess::setSignalHandler(SignalHandler handler) {
  setWord(kivSlotSignalHandler, kivLockSignal, reinterpret_cast<KivWord>(handler));
}

void KivProcess::signal(int code) {
  // Read under the lock, called outside it: the handler may set another.
  auto handler = reinterpret_cast<SignalHandler>(getWord(kivSlotSignalHandler, kivLockSignal));
  if (handler != nullptr) handler(code);
}

void KivProcess::DumpToIP(KivDOMNode &, KivString &, long) {}

void KivProcess::DumpToFile(KivDOMNode &, KivString &) {}
