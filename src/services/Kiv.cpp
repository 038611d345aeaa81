// Kiv: counted start-up and shut-down of the library, the version, the
// monitor data and the unloading of services.
#include <Kiv.h>
#include <KivByteArray.h>
#include <KivCharacter.h>
#include <KivConfiguration.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivInteger.h>
#include <KivLogger.h>
#include <KivMemory.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivString.h>

#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <mutex>

#include "core/KivGlobals.h"
#include "core/KivInstanceHooks.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "core/KivThreadKey.h"
#include "core/KivThreadTable.h"
#include "memory/KivMemoryOptions.h"
#include "services/KivServiceInternals.h"
#include "services/KivStartup.h"
#include "services/KivStartupLinux.h"
#include "services/KivStartupOptions.h"
#include "threads/KivRCompoundList.h"
#include "xml/KivProcessValues.h"

namespace {

KivStartupRecord const kStartup = {kivLockKiv, kivSlotKivMagic, kivSlotKivCount, 0xF59CD439u,
                                   "Kiv"};

// The start-up lock: a recursive lock over all of init and destroy, so
// concurrent first starts are serialised and a service's initialise
// function may call init again. While the last destroy lets the
// asynchronous deliveries finish and stops the library's threads, a thread
// that the library started does not wait for it (the destroy waits for that
// thread: neither would ever go on); its call returns at once, logged.
class StartLock {
 public:
  // Whether the calling thread now holds the lock.
  bool enter(char const *what) {
    uint64_t const me = kiv::threadKey();
    std::unique_lock<std::mutex> guard(_mutex);
    if (_owner == me) {
      ++_depth;
      return true;
    }
    bool const libraryThread = isLibraryThread();
    for (;;) {
      if (_stopping && libraryThread) {
        guard.unlock();
        kivLogf(KIV_LOG_WARNING,
                "Kiv::%s called by a library thread while the library stops: ignored", what);
        return false;
      }
      if (_owner == 0) {
        _owner = me;
        _depth = 1;
        return true;
      }
      _changed.wait(guard);
    }
  }

  void leave() {
    std::lock_guard<std::mutex> guard(_mutex);
    if (--_depth == 0) {
      _owner = 0;
      _changed.notify_all();
    }
  }

  // Called by the holder around the stop of the library's threads.
  void setStopping(bool on) {
    std::lock_guard<std::mutex> guard(_mutex);
    _stopping = on;
    _changed.notify_all();
  }

 private:
  // A thread the library started has a native thread block in its entry of
  // the thread table; a host's thread has none (or no entry).
  static bool isLibraryThread() {
    void *thread = kivThreadTableFind();
    return thread != nullptr && kivThreadHasNativeBlock(thread);
  }

  std::mutex _mutex;
  std::condition_variable _changed;
  uint64_t _owner = 0;
  int _depth = 0;
  bool _stopping = false;
};

StartLock &startLock() {
  static StartLock lock;
  return lock;
}

// Holds the start-up lock for a scope; held () is false when the call was
// refused.
class StartGuard {
 public:
  explicit StartGuard(char const *what) : _held(startLock().enter(what)) {}
  ~StartGuard() {
    if (_held) startLock().leave();
  }
  StartGuard(StartGuard const &) = delete;
  StartGuard &operator=(StartGuard const &) = delete;
  bool held() const { return _held; }

 private:
  bool _held;
};

void loadConfiguration(char *fileName) {
  // The same file the start-up options came from, now as the configuration
  // tree; a null or empty name selects the default search. The result is
  // not examined: what went wrong stays on the error stack and in the log.
  KivConfiguration configuration = KivProcess::getConfiguration();
  if (fileName != nullptr && fileName[0] != '\0')
    configuration.load(KivString(fileName));
  else
    configuration.load();
}

// Asynchronous deliveries still queued when the last destroy begins get
// this long to finish.
constexpr long kAsyncIdleWaitMs = 5000;

}  // namespace

int kivAffinityApply(uint64_t mask) {
  if (mask == 0) return 0;
  int code = kivAffinitySet(mask);
  if (code != 0)
    kivLogf(KIV_LOG_WARNING, "Processor affinity 0x%" PRIx64 " refused (error %d)", mask, code);
  return code;
}

void kivInitDoneHook() {
  // Marks the end of start-up; the asm statement keeps the call.
  __asm__ __volatile__("");
}

void Kiv::init(long reserved) { init(reserved, 1, nullptr); }

void Kiv::init(long reserved, long loggerMode) { init(reserved, loggerMode, nullptr); }

void Kiv::init(long reserved, long loggerMode, char *fileName) {
  StartGuard guard("init");
  if (!guard.held()) return;
  KivGlobalsInit();
  long count = KivStartupRecordInit(kStartup);
  bool first = count == 1;
  if (first) {
    uint64_t affinity = 0;
    kivReadStartupOptions(reserved, loggerMode, &affinity, fileName);
    kivAffinityApply(affinity);
  }

  KivLogger::init();
  KivDebuggerInit();
  kivLogf(KIV_LOG_INFO, "Initializating KIV, invocation #%d, for current process",
          static_cast<int>(count));
  KivMemory::init();
  KivCharacter::init();
  KivProcess::init();
  KivFactory::init();
  KivDispatcher::init();

  if (!first) return;
  kivBuiltinClassesRegister();
  kivErrorTableRead();
  loadConfiguration(fileName);
  KivLogger::notifyKivInit();
  kivInitDoneHook();
}

void Kiv::destroy() {
  StartGuard guard("destroy");
  if (!guard.held()) return;
  long count = KivStartupRecordDestroy(kStartup);
  if (count < 0) return;  // unmatched: logged by the record
  bool last = count == 0;

  if (last) {
    startLock().setStopping(true);
    // Compound lists' threads first: a publishing collector keeps the
    // asynchronous deliveries busy, and its dispatcher goes below.
    kivCompoundThreadsShutdown();
    if (!KivDispatcher::waitAsyncIdle(kAsyncIdleWaitMs))
      kivLogf(KIV_LOG_WARNING,
              "Asynchronous deliveries still queued or running after %ld ms: the library stops "
              "anyway",
              kAsyncIdleWaitMs);
    KivProcess::notifyKivDestroy();
    startLock().setStopping(false);
    KivLogger::notifyKivDestroy();
  }
  KivDispatcher::destroy();
  if (last) {
    unloadServices();
    kivServiceRecordsFree();
    KivProcess::setConfiguration(KivConfiguration());
  }
  KivProcess::destroy();
  if (last) {
    KivProcess::logDebugString("Unregistering classes\n");
    kivBuiltinClassesUnregister();
  }
  KivFactory::destroy();
  KivCharacter::destroy();
  KivMemory::destroy();
  KivDebuggerDestroy();
  KivLogger::destroy();
  if (last) kivMemClearOptions();
  KivGlobalsDestroy();
}

void Kiv::version(long &major, long &minor) {
  major = 1;
  minor = 0;
}

void Kiv::unloadServices() {
  KivProcess::logDebugString("Unloading services");
  KivServices services = KivProcess::getServices();
  if (services.getRealObj() != nullptr) {
    for (KivDOMNode node = services.getLastChild(); node.getRealObj() != nullptr;) {
      KivDOMNode previous = node.getPreviousSibling();
      KivService service(node);
      if (service.getRealObj() != nullptr) unloadService(service);
      node = previous;
    }
  }
  KivProcess::logDebugString("Done unloading services");
}

namespace {

// The integer value of the element's "version" attribute; -1 without the
// element or the attribute.
long versionOf(KivDOMElement &element) {
  if (element.getRealObj() == nullptr) return -1;
  KivString text = element.getAttribute(KivString("version"));
  if (text.getRealObj() == nullptr || text.length() == 0) return -1;
  return KivInteger::valueOf(text).intValue();
}

void logLine(KivString const &text) {
  KivByteArray bytes = text.getBytes();
  char const *chars = static_cast<char *>(bytes);
  KivProcess::logDebugString(chars != nullptr ? chars : "");
}

}  // namespace

void Kiv::unloadService(KivService &service) {
  if (service.getRealObj() == nullptr || !service.isOfType(kivClassService)) return;
  // The initialise version is that of the element init used: "Fname", else
  // "InitializeFunctionName".
  KivDOMElement initElement = kivElementChild(service, KivString("Fname"));
  if (initElement.getRealObj() == nullptr)
    initElement = kivElementChild(service, KivString("InitializeFunctionName"));
  long initVersion = versionOf(initElement);
  KivDOMElement destroyElement = kivElementChild(service, KivString("DestroyFunctionName"));
  long destroyVersion = versionOf(destroyElement);
  if (destroyVersion == -1) destroyVersion = initVersion == -1 ? 0 : initVersion;

  KivString display;
  KivDOMElement nameElement = kivElementChild(service, KivString("Name"));
  if (nameElement.getRealObj() == nullptr || !kivElementText(nameElement, &display))
    display = service.getNodeName();

  // Only a service loaded from a library holds a module record.
  if (!kivServiceHasModule(service)) return;

  KivDOMElement dll = kivElementChild(service, KivString("Dll"));
  if (dll.getRealObj() != nullptr) {
    KivString file;
    kivElementText(dll, &file);
    logLine(KivString("Unloading Module: ") + file);
  }
  KivString destroyName;
  if (destroyElement.getRealObj() != nullptr && kivElementText(destroyElement, &destroyName) &&
      destroyName.length() > 0) {
    KivByteArray bytes = destroyName.getBytes();
    char const *name = static_cast<char *>(bytes);
    KivProcAddress proc = name != nullptr ? kivServiceGetProc(service, name) : nullptr;
    if (proc != nullptr && destroyVersion == 0) {
      logLine(KivString("Calling ") + destroyName);
      reinterpret_cast<KivServiceDestroyFunction0>(proc)();
    } else if (proc != nullptr && destroyVersion == 1) {
      logLine(KivString("Calling ") + destroyName);
      reinterpret_cast<KivServiceDestroyFunction1>(proc)(service, 1);
    }
  }
  service.destroy();
  // Takes the module record, removes "LibraryHandle" and frees the library.
  kivServiceFreeModule(service);
  if (display.length() > 0)
    logLine(display + KivString(" unloaded"));
  else
    KivProcess::logDebugString("Service Unloaded");
}

KivDOMElement Kiv::getMonitorData() {
  unsigned long const allocations = KivMemory::getStatistic(3);
  unsigned long const frees = KivMemory::getStatistic(4);
  unsigned long const allocated = KivMemory::getStatistic(5);
  unsigned long const freed = KivMemory::getStatistic(6);
  KivDOMElement result(KivFactory::getObjectStatic(kivClassDomElement, 0));
  if (result.getRealObj() == nullptr) return result;
  KivDOMDocument document = result.getOwnerDocument();
  struct Row {
    char const *name;
    long value;
  } const rows[] = {
      {"Memory Allocations", static_cast<long>(static_cast<uint32_t>(allocations))},
      {"Memory Frees", static_cast<long>(static_cast<uint32_t>(frees))},
      {"Total Memory Allocated", static_cast<long>(static_cast<uint32_t>(allocated))},
      {"Total Memory Freed", static_cast<long>(static_cast<uint32_t>(freed))},
      // A 32-bit wrapping difference.
      {"Outstanding Memory", static_cast<long>(static_cast<int32_t>(
                                 static_cast<uint32_t>(allocated) - static_cast<uint32_t>(freed)))},
  };
  for (Row const &row : rows) {
    KivDOMElement item = document.createElement(KivString("Item"));
    if (item.getRealObj() == nullptr) continue;
    item.set(KivString("Name"), KivString(row.name));
    item.set(KivString("Value"), row.value);
    result.appendChild(item);
  }
  return result;
}
