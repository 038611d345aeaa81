// KivLogger over the record writer.
#include <KivLogger.h>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "logger/KivLoggerState.h"

namespace {

KivStartupRecord const kStartup = {kivLockLogger, kivSlotLoggerMagic, kivSlotLoggerCount,
                                   0xAB82FE45u, "KivLogger"};

struct LoggerState {
  int autoClose;
};

LoggerState *state() {
  return reinterpret_cast<LoggerState *>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotLoggerState));
}

}  // namespace

void KivLogger::init() {
  long count = KivStartupRecordInit(kStartup, true);
  if (count == 1) {
    kivLogReadEnvironment();
    auto *s = static_cast<LoggerState *>(KivGlobalAlloc(KIV_SCOPE_PROCESS, sizeof(LoggerState)));
    if (s) {
      s->autoClose = 1;
      KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotLoggerState, reinterpret_cast<KivWord>(s));
    }
  }
  if (count > 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockLogger);
  kivLogf(KIV_LOG_INFO, "Initializating KivLogger, invocation #%d, for current process",
          static_cast<int>(count));
}

void KivLogger::destroy() {
  long count = KivStartupRecordDestroy(kStartup, true);
  if (count < 0) return;
  if (count == 0) {
    kivLogLine(KIV_LOG_INFO, "Destroying KivLogger");
    LoggerState *s = state();
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotLoggerState, 0);
    KivGlobalFree(KIV_SCOPE_PROCESS, s);
  }
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockLogger);
}

void KivLogger::setAutoClose(int on) {
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held()) return;
  if (LoggerState *s = state()) s->autoClose = on;
}

int kivLoggerAutoClose() {
  kiv::NumberedLock guard(kivLockLogger);
  LoggerState *s = guard.held() ? state() : nullptr;
  return s ? s->autoClose : 1;
}

void KivLogger::logDebugString(char const *text) { logMessage(text, nullptr, 0, nullptr); }

void KivLogger::logMessage(char const *text, char const *, long, char const *) {
  kivLogLine(KIV_LOG_INFO, text);
}

void KivLogger::logError(long, char const *text, char const *, long, char const *) {
  kivLogLine(KIV_LOG_ERROR, text);
  kivLogLine(KIV_LOG_ERROR, "## KIV Detected a Programatic Error ##");
}

void KivLogger::setLevel(int level) { kivLogSetLevel(level); }

int KivLogger::setLogFile(char const *path) { return kivLogSetFile(path); }
