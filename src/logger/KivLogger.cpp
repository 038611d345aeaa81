// KivLogger over the record writer: start-up counting, the window side
// (rows for the debugger page, the trace output), the services' message
// classes and the window's placement in "Settings".
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXPointer.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "logger/KivLoggerState.h"
#include "logger/KivLoggerWindow.h"

namespace {

KivStartupRecord const kStartup = {kivLockLogger, kivSlotLoggerMagic, kivSlotLoggerCount,
                                   0xAB82FE45u, "KivLogger"};

constexpr uint32_t kModeWindow = 0x01;
constexpr uint32_t kModeConsole = 0x04;
constexpr uint32_t kModeTrace = 0x08;
constexpr uint32_t kModeHidden = 0x40;

struct LoggerState {
  int autoClose;
};

LoggerState *state() {
  return reinterpret_cast<LoggerState *>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotLoggerState));
}

uint32_t mode() { return __atomic_load_n(&gKivLoggerMode, __ATOMIC_RELAXED); }

// Every line, before the threshold: the page's rows with the window bit,
// else a trace datagram with the trace bit alone.
void windowHook(int level, char const *text, bool shortPieces) {
  uint32_t m = mode();
  if (m & kModeWindow)
    kivLogRingAppendLine(level, text, shortPieces);
  else if ((m & (kModeConsole | kModeTrace)) == kModeTrace)
    kivTraceSend(text);
}

// The services' message classes, in plain storage (the page reads them
// after the memory manager ended). Under lock 13.
struct ServiceRow {
  long tag = 0;  // 0: a free row
  long *flags = nullptr;
  std::string name;
  std::vector<std::pair<std::string, long>> classes;
};
constexpr size_t kServiceRows = 256;
std::vector<ServiceRow> *gServices = nullptr;

std::vector<ServiceRow> &services() {
  if (gServices == nullptr) gServices = new std::vector<ServiceRow>(kServiceRows);
  return *gServices;
}

std::atomic<int> gFormatting{0};
std::atomic<int> gPinned{0};
std::atomic<int> gShown{1};
// The placement, written under lock 13.
KivLoggerPlacement const kDefaultPlacement = {10, 10, 640, 160, false, false};
KivLoggerPlacement gPlacement = kDefaultPlacement;

std::string nameText(KivString const &s) {
  std::string out;
  long const n = s.getRealObj() != nullptr ? s.length() : 0;
  if (n <= 0) return out;
  std::vector<unsigned short> units(static_cast<size_t>(n));
  s.getChars(0, n, units.data(), 0);
  for (unsigned short u : units) out.push_back(static_cast<char>(u & 0xFF));
  return out;
}

KivDOMElement child(KivDOMElement const &parent, char const *name) {
  if (parent.getRealObj() == nullptr) return KivDOMElement();
  return parent.get(KivString(name));
}

// Seconds the page stays after errors at shut-down ("DebuggerCloseWait").
std::atomic<long> gCloseWait{60};

// An integer child of the configuration within [low, high]; absent: the
// default; out of range or not a number: the default, with a warning.
long configNumber(KivDOMElement const &configuration, char const *name, long low, long high,
                  long byDefault) {
  KivDOMElement e = child(configuration, name);
  if (e.getRealObj() == nullptr) return byDefault;
  std::string text = nameText(e.getString());
  long value = 0;
  bool ok = !text.empty() && text.size() <= 9;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) value = value * 10 + (c - '0');
  }
  if (ok && value >= low && value <= high) return value;
  kivLogf(KIV_LOG_WARNING,
          "Configuration \"%s\" \"%.32s\" is not a number from %ld to %ld: %ld is used", name,
          text.c_str(), low, high, byDefault);
  return byDefault;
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
    delete gServices;
    gServices = nullptr;
    gPlacement = kDefaultPlacement;
    gPinned.store(0);
    uint32_t m = mode();
    gShown.store((m & kModeHidden) ? 0 : 1);
    if (m & kModeWindow) kivLogRingOpen(true);
    if ((m & (kModeWindow | kModeConsole)) == 0 && (m & kModeTrace)) kivTraceOpen();
    if (m & (kModeWindow | kModeTrace)) kivLogSetHook(windowHook);
  }
  if (count > 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockLogger);
  kivLogf(KIV_LOG_INFO, "Initializating KivLogger, invocation #%d, for current process",
          static_cast<int>(count));
}

void KivLogger::destroy() {
  long count = KivStartupRecordDestroy(kStartup, true);
  if (count < 0) return;
  int autoClose = 1;
  if (count == 0) {
    kivLogLine(KIV_LOG_INFO, "Destroying KivLogger");
    LoggerState *s = state();
    if (s != nullptr) autoClose = s->autoClose;
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotLoggerState, 0);
    KivGlobalFree(KIV_SCOPE_PROCESS, s);
  }
  // The closing wait runs without lock 13: the page's check boxes take it.
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kivLockLogger);
  if (count != 0) return;
  if ((mode() & kModeWindow) != 0 && autoClose == 0 && kivDebugPageServing()) {
    std::string url =
        "http://127.0.0.1:" + std::to_string(kivDebugPagePort()) + "/?t=" + kivDebugPageToken();
    long wait = gCloseWait.load();
    kivLogLine(KIV_LOG_WARNING, "Errors detected during shudown. Log window will remain open.");
    kivLogf(KIV_LOG_WARNING, "KIV Debugger page stays open at %s until Close, at most %ld s",
            url.c_str(), wait);
    kivDebugPageWaitClose(wait);
  }
  kivDebugPageStop();
  kivLogSetHook(nullptr);
  kivLogRingOpen(false);
  kiv::NumberedLock guard(kivLockLogger);
  if (KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotLoggerState) != 0) return;  // started again
  delete gServices;
  gServices = nullptr;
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

void KivLogger::showWindow(int show) {
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held() || state() == nullptr || (mode() & kModeWindow) == 0) return;
  gShown.store(show != 0 ? 1 : 0);
  kivDebugPageStateChanged();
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

void KivLogger::registerService(long serviceTag, KivLoggerRegistrationData *classes, long count,
                                long *flagWord) {
  // The name is looked up before the lock: the tag dictionary has locks of
  // its own.
  std::string name = nameText(KivProcess::tagToName(serviceTag));
  kiv::NumberedLock guard(kivLockLogger);
  if (flagWord != nullptr) __atomic_store_n(flagWord, 0L, __ATOMIC_RELAXED);
  if (!guard.held()) return;
  for (ServiceRow &row : services()) {
    if (row.tag != 0) continue;
    row.tag = serviceTag;
    row.flags = flagWord;
    row.name = name;
    row.classes.clear();
    for (long i = 0; classes != nullptr && i < count; ++i)
      row.classes.emplace_back(classes[i].name != nullptr ? classes[i].name : "", classes[i].mask);
    return;
  }
  // A full table: the service's classes stay off.
}

void KivLogger::unregisterService(long serviceTag) {
  if (serviceTag == 0) return;
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held() || gServices == nullptr) return;
  for (ServiceRow &row : *gServices) {
    if (row.tag != serviceTag) continue;
    row = ServiceRow();
    kivDebugPageStateChanged();
  }
}

std::vector<KivLoggerServiceRow> kivLoggerServiceRows() {
  std::vector<KivLoggerServiceRow> out;
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held() || gServices == nullptr) return out;
  for (ServiceRow const &row : *gServices) {
    if (row.tag == 0) continue;
    long flags = row.flags != nullptr ? __atomic_load_n(row.flags, __ATOMIC_RELAXED) : 0;
    out.push_back(KivLoggerServiceRow{row.tag, row.name, flags, row.classes});
  }
  return out;
}

int kivLoggerSetLogging(long tag, long classIndex, int on) {
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held() || gServices == nullptr || tag == 0) return -1;
  for (ServiceRow &row : *gServices) {
    if (row.tag != tag) continue;
    if (classIndex < 0 || static_cast<size_t>(classIndex) >= row.classes.size()) return -1;
    if (row.flags == nullptr) return -1;
    long mask = row.classes[static_cast<size_t>(classIndex)].second;
    if (on)
      __atomic_fetch_or(row.flags, mask, __ATOMIC_RELAXED);
    else
      __atomic_fetch_and(row.flags, ~mask, __ATOMIC_RELAXED);
    return 0;
  }
  return -1;
}

void kivLoggerSetFormatting(int on) { gFormatting.store(on != 0 ? 1 : 0); }
int kivLoggerFormatting() { return gFormatting.load(); }

void kivLoggerSetPinned(int on) { gPinned.store(on != 0 ? 1 : 0); }
int kivLoggerPinned() { return gPinned.load(); }
int kivLoggerShown() { return gShown.load(); }

KivLoggerPlacement kivLoggerGetPlacement() {
  kiv::NumberedLock guard(kivLockLogger);
  return gPlacement;
}

void KivLogger::notifyKivInit() {
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held() || (mode() & kModeWindow) == 0) return;
  KivDOMElement settings = child(KivProcess::getConfiguration(), "Settings");
  KivDOMElement left = child(settings, "Left");
  KivDOMElement top = child(settings, "Top");
  KivDOMElement width = child(settings, "Width");
  KivDOMElement height = child(settings, "Height");
  KivLoggerPlacement p = kDefaultPlacement;
  if (left.getRealObj() != nullptr && top.getRealObj() != nullptr &&
      width.getRealObj() != nullptr && height.getRealObj() != nullptr) {
    p.left = left.getInteger();
    p.top = top.getInteger();
    p.width = width.getInteger();
    p.height = height.getInteger();
    KivDOMElement stateChild = child(settings, "State");
    if (stateChild.getRealObj() != nullptr) {
      if (child(stateChild, "Minimized").getRealObj() != nullptr)
        p.minimized = true;
      else if (child(stateChild, "Maximized").getRealObj() != nullptr)
        p.maximized = true;
      if (child(stateChild, "Pinned").getRealObj() != nullptr) gPinned.store(1);
    }
  }
  gPlacement = p;
  KivConfiguration configuration = KivProcess::getConfiguration();
  long port = configNumber(configuration, "DebuggerPort", 0, 65535, 0);
  gCloseWait.store(configNumber(configuration, "DebuggerCloseWait", 0, 3600, 60));
  kivDebugPageLibraryOpen(true);
  std::string url, error;
  if (kivDebugPageStart(static_cast<unsigned short>(port), &url, &error) == 0)
    kivLogf(KIV_LOG_WARNING, "KIV Debugger page: %s", url.c_str());
  else
    kivLogf(KIV_LOG_WARNING, "KIV Debugger page not available: %s", error.c_str());
}

void KivLogger::notifyKivDestroy() {
  kivDebugPageLibraryOpen(false);
  kiv::NumberedLock guard(kivLockLogger);
  if (!guard.held() || (mode() & kModeWindow) == 0) return;
  KivConfiguration configuration = KivProcess::getConfiguration();
  if (configuration.getRealObj() == nullptr) return;
  KivDOMElement settings = child(configuration, "Settings");
  if (settings.getRealObj() == nullptr)
    settings = KivDOMElement(configuration.set(KivString("Settings")));
  if (settings.getRealObj() == nullptr) return;
  for (KivDOMElement old = child(settings, "State"); old.getRealObj() != nullptr;
       old = child(settings, "State"))
    settings.removeChild(old);
  KivDOMElement stateChild(settings.set(KivString("State")));
  KivLoggerPlacement const p = gPlacement;
  if (stateChild.getRealObj() != nullptr) {
    if (p.minimized)
      stateChild.set(KivString("Minimized"));
    else if (p.maximized)
      stateChild.set(KivString("Maximized"));
    if (gPinned.load() != 0) stateChild.set(KivString("Pinned"));
  }
  settings.set(KivString("Left"), p.left);
  settings.set(KivString("Top"), p.top);
  settings.set(KivString("Width"), p.width);
  settings.set(KivString("Height"), p.height);
  KivXPointer parent(KivFactory::getObjectStatic(kivClassXPointer, 0));
  configuration.commitDynamicSettings(parent, settings);
}
