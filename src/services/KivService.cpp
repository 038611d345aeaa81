// The service class: what a service element is (its kind), how it is
// loaded, and how the events addressed to it are routed.
#include <KivCredential.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivInteger.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivString.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/KivFactoryInternals.h"
#include "core/KivLogSink.h"
#include "core/KivRecordToken.h"
#include "core/KivThreadKey.h"
#include "native/_KivIOPath.h"
#include "services/KivRCredential.h"
#include "services/KivRService.h"
#include "services/KivRServices.h"
#include "services/KivServiceInternals.h"
#include "xml/KivDOMInternals.h"

KIV_BRIDGE_DEFINE(KivService)

namespace {

enum : long {
  kivTagPreload = 0x4004F,
  kivTagRegisterClass = 0x40050,
};

// The token kind of a loaded service library ("LibraryHandle").
constexpr uint32_t kTokenKindModule = 0x4D4F4455u;

// Republishing branches nested on one thread for one service before an
// event is dropped as a loop.
constexpr int kMaxRepublishDepth = 8;

// Options of every service library load: objects of a service's classes
// may outlive its unload, and the service logs its failures itself.
constexpr long kLoadOptions = KIV_LIBRARY_NODELETE | KIV_LIBRARY_QUIET;

std::atomic<KivServiceModuleOpen> gModuleOpen{&kivLibraryLoadEx};

// The republishing branches in progress on this thread, innermost first.
struct Branch {
  KivRService const *service;
  Branch *outer;
};
thread_local Branch *tBranches = nullptr;

struct BranchScope {
  Branch branch;
  explicit BranchScope(KivRService const *service) : branch{service, tBranches} {
    tBranches = &branch;
  }
  ~BranchScope() { tBranches = branch.outer; }
  BranchScope(BranchScope const &) = delete;
  BranchScope &operator=(BranchScope const &) = delete;
};

int branchDepth(KivRService const *service) {
  int n = 0;
  for (Branch *b = tBranches; b != nullptr; b = b->outer)
    if (b->service == service) ++n;
  return n;
}

// 8-bit text of s into out, bounded by limit units; false for a unit 0 or
// above 0xFF (the 8-bit text would name something else) or a longer text.
bool narrow(KivString const &s, std::string &out, long limit) {
  out.clear();
  long const n = s.length();
  if (n > limit) return false;
  out.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    unsigned short const unit = s.charAt(i);
    if (unit == 0 || unit > 0xFF) return false;
    out.push_back(static_cast<char>(unit));
  }
  return true;
}

// The text of s for a log line (units above 0xFF shown as '?').
std::string logText(KivString const &s) {
  std::string out;
  long const n = s.length();
  for (long i = 0; i < n; ++i) {
    unsigned short const unit = s.charAt(i);
    out.push_back(unit == 0 || unit > 0xFF ? '?' : static_cast<char>(unit));
  }
  return out;
}

void logLine(std::string const &text) { KivProcess::logDebugString(text.c_str()); }

// The first of the named children of element, or an empty handle.
KivDOMElement firstOf(KivDOMElement &element, char const *const *names) {
  for (; *names != nullptr; ++names) {
    KivDOMElement child = element.get(KivString(*names));
    if (child.getRealObj() != nullptr) return child;
  }
  return KivDOMElement();
}

char const *const kLibraryNames[] = {"Library", "Dll", "VBQ", nullptr};
char const *const kFunctionNames[] = {"Fname", "InitializeFunctionName", nullptr};

// The initialise function's element's "version", 0 when absent.
long versionOf(KivDOMElement &function) {
  if (function.getRealObj() == nullptr || function.hasAttribute(KivString("version")) == 0)
    return 0;
  return KivInteger::valueOf(function.getAttribute(KivString("version"))).intValue();
}

// The factory's loader: the service of that ID in the process's service
// list, loaded through its thread-safe bridge.
void loadServiceOfClass(long serviceID) {
  KivServices services = KivProcess::getServices();
  if (services.getRealObj() == nullptr) return;
  KivDOMElement child = services.get(serviceID);
  if (child.getRealObj() == nullptr || child.isOfType(kivClassService) == 0) return;
  KivService service(child);
  bridgeKivRService_init(service.getRealObj());
}

std::atomic<bool> gLoaderInstalled{false};

void installLoader() {
  if (gLoaderInstalled.load(std::memory_order_acquire)) return;
  if (!gLoaderInstalled.exchange(true, std::memory_order_acq_rel))
    kivFactorySetServiceLoader(&loadServiceOfClass);
}

}  // namespace

// ---------------------------------------------------------------------------
// The object.

KivRService::KivRService()
    : KivRCollection(),
      _kind(kivServiceUnloaded),
      _remotePort(0),
      _newClass(0),
      _module(nullptr),
      _loader(0),
      _loopWarned(false) {}

KivRService::~KivRService() {
  // A service let go without an unload: its library stays mapped (it was
  // loaded not to be unmapped), only the record goes.
  if (_module != nullptr) {
    kivTokenDrop(_module->token);
    kivLibraryFree(_module->module);
    delete _module;
  }
}

KivObject KivRService::createAnother() { return KivObject(new KivRService()); }

int KivRService::isOfType(long classID) {
  return classID == kivClassService ? 1 : KivRCollection::isOfType(classID);
}

// ---------------------------------------------------------------------------
// Loading.

void KivRService::init() {
  if (_handler.getRealObj() != nullptr) return;
  // Entered again by the thread that is loading this service (its
  // initialise function publishing to it or making its classes): that
  // load is under way.
  uint64_t const me = kiv::threadKey();
  if (_loader == me) return;
  _loader = me;
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivString name = getNodeName();
  KivDOMElement library = firstOf(self, kLibraryNames);
  if (library.getRealObj() != nullptr)
    _loadLibrary(self, library, name);
  else
    _initOther(self, name);
  _loader = 0;
}

bool KivRService::_openModule(char const *text, char *message, size_t size) {
  KivServiceModuleOpen open = gModuleOpen.load(std::memory_order_acquire);
  KivModule module = nullptr;
  // As given (the loader's search), when the text fits a native path.
  if (std::strlen(text) < KIV_IO_PATH_MAX) {
    if (open(text, kLoadOptions, &module, message, size) == KIV_NATIVE_OK && module != nullptr)
      return _setModule(module);
  } else {
    std::snprintf(message, size, "library name longer than %d bytes", KIV_IO_PATH_MAX - 1);
  }
  // Again as its file name in the folder of the kiv library.
  char folder[KIV_IO_PATH_MAX];
  if (kivLibraryOwnFolder(folder, sizeof folder) != KIV_NATIVE_OK) return false;
  char const *slash = std::strrchr(text, '/');
  char const *file = slash != nullptr ? slash + 1 : text;
  if (*file == '\0') return false;
  std::string path = std::string(folder) + "/" + file;
  if (path.size() >= KIV_IO_PATH_MAX) return false;  // never cut
  char second[256];
  if (open(path.c_str(), kLoadOptions, &module, second, sizeof second) == KIV_NATIVE_OK &&
      module != nullptr)
    return _setModule(module);
  return false;
}

bool KivRService::_setModule(KivModule module) {
  Module *record = new (std::nothrow) Module{module, 0};
  if (record == nullptr) {
    kivLibraryFree(module);
    return false;
  }
  record->token = kivTokenPut(record, kTokenKindModule);
  _module = record;
  return true;
}

void KivRService::_showModule(KivDOMElement &self) {
  if (_module == nullptr || _module->token == 0) return;
  self.set(KivString("LibraryHandle"), static_cast<long long>(_module->token));
}

void KivRService::_loadLibrary(KivDOMElement &self, KivDOMElement &library, KivString const &name) {
  KivString text = library.getString();
  if (text.getRealObj() == nullptr) return;
  std::string const shown = logText(text);
  if (name.length() > 0) {
    logLine("Loading service: " + logText(name));
    logLine("     Using: " + shown);
  } else {
    logLine("Loading Service: " + shown);
  }
  // A library loaded before without a handler is used again.
  if (_module == nullptr) {
    char message[256] = "";
    std::string path;
    bool opened = false;
    if (narrow(text, path, 4096))
      opened = _openModule(path.c_str(), message, sizeof message);
    else
      std::snprintf(message, sizeof message, "the library name is no 8-bit file name");
    if (!opened) {
      if (message[0] == '\0') std::snprintf(message, sizeof message, "no memory");
      kivLogf(KIV_LOG_WARNING, "Failed to load: %s, error=%u (%s)", shown.c_str(), 0u, message);
      return;
    }
  }
  logLine("    Service Loaded");
  _showModule(self);

  KivDOMElement function = firstOf(self, kFunctionNames);
  KivString functionName("Init");
  long version = 0;
  if (function.getRealObj() != nullptr) {
    functionName = function.getString();
    version = versionOf(function);
  }
  std::string const fn = logText(functionName);
  logLine("Loading init Func: " + fn);
  if (version != 0 && version != 1) {
    kivLogf(KIV_LOG_WARNING, "Failed to initialize service (%s)", fn.c_str());
    _handler = KivObject();
    return;
  }
  KivProcAddress proc = nullptr;
  char message[256] = "";
  std::string symbol;
  if (!narrow(functionName, symbol, 4096))
    std::snprintf(message, sizeof message, "the function name is no 8-bit name");
  else
    kivLibraryGetProcEx(_module->module, symbol.c_str(), KIV_LIBRARY_QUIET, &proc, message,
                        sizeof message);
  if (proc == nullptr) {
    kivLogf(KIV_LOG_WARNING, "Failed to load function %s, error=%u (%s)", fn.c_str(), 0u, message);
    return;
  }

  KivObject *result = nullptr;
  if (version == 0) {
    result = reinterpret_cast<KivServiceInitFunction0>(proc)();
  } else {
    // The outer handle when it is a service handle, else one for the call.
    KivObject *outer = getRealOuterObj();
    KivService const *outerService =
        outer != nullptr ? KivBridgeCore::asHandle<KivService>(outer) : nullptr;
    KivService made;
    if (outerService == nullptr) made = KivService(static_cast<KivBridgeToObject *>(this));
    KivService &service = outerService != nullptr ? const_cast<KivService &>(*outerService) : made;
    result = reinterpret_cast<KivServiceInitFunction1>(proc)(service, 1);
  }
  KivObject handler;
  if (result != nullptr) handler = *result;  // a reference of the service's own, at once
  if (handler.getRealObj() == nullptr) {
    kivLogf(KIV_LOG_WARNING, "Failed to initialize service (%s)", fn.c_str());
    _handler = KivObject();
    return;
  }
  handler.setService(getService());
  _handler = handler;
  _kind.store(kivServiceLibrary, std::memory_order_relaxed);
}

void KivRService::_initOther(KivDOMElement &self, KivString const &name) {
  if (_kindNow() != kivServiceUnloaded) return;
  std::string const loaded = "Loaded service: " + logText(name);
  KivDOMElement java = self.get(KivString("JavaClass"));
  if (java.getRealObj() != nullptr) {
    _kind.store(kivServiceJava, std::memory_order_relaxed);
    _javaClass = java.getString();
    KivDOMElement classPath = self.get(KivString("ClassPath"));
    if (classPath.getRealObj() != nullptr) _classPath = classPath.getString();
    _newClass = 1;
    logLine(loaded);
    logLine("Service initialized as JavaClass" + logText(_javaClass));
    return;
  }
  KivDOMElement invocation = self.get(KivString("InvocationConfig"));
  if (invocation.getRealObj() != nullptr) {
    KivString tunnel = invocation.getString(KivString("TunnelEvent"));
    if (tunnel.getRealObj() != nullptr && tunnel.length() > 0 &&
        tunnel.equalsIgnoreCase(KivString("PublishToCPP")) == 0) {
      _kind.store(kivServiceTunnel, std::memory_order_relaxed);
      _tunnelEvent = tunnel;
      logLine(loaded);
      logLine("Service initialized as tunnel through event:: " + logText(tunnel));
      return;
    }
  }
  KivDOMElement address = self.get(KivString("Ipa"));
  if (address.getRealObj() != nullptr) {
    KivString host = address.getString();
    KivDOMElement port = self.get(KivString("Ipp"));
    KivObject dispatcher = getObject(kivClassDispatcher);
    if (dispatcher.getRealObj() != nullptr) {
      _handler = dispatcher;
      _kind.store(kivServiceRemote, std::memory_order_relaxed);
    }
    _remotePort = port.getRealObj() != nullptr
                      ? static_cast<int32_t>(KivInteger::valueOf(port.getString()).intValue())
                      : 0;
    _remoteAddress = host;
    logLine(loaded);
    logLine("Service initialized as IP Remote " + logText(host));
    return;
  }
  KivDOMElement publisher = self.get(KivString("Publisher"));
  if (publisher.getRealObj() != nullptr) {
    KivDOMNode first = publisher.getFirstChild(kivNodeTypeElement);
    KivString publisherName =
        first.getRealObj() != nullptr ? first.getNodeName() : KivString("Unknown");
    _kind.store(kivServicePublisher, std::memory_order_relaxed);
    logLine(loaded);
    logLine("Service initialized to Publish To " + logText(publisherName));
  }
}

void KivRService::destroy() {
  _handler = KivObject();
  _kind.store(kivServiceUnloaded, std::memory_order_relaxed);
  _remoteAddress = KivString("");
  _remotePort = 0;
}

KivDispatcher KivRService::getHandler() {
  if (_kindNow() != kivServiceLibrary) return KivDispatcher();
  return KivDispatcher(_handler);
}

void KivRService::setHandler(KivObject &handler, long kind) {
  _handler = handler;
  _kind.store(static_cast<int32_t>(kind), std::memory_order_relaxed);
}

int KivRService::transferService(KivService &other) {
  KivRService *to = kivDOMReal<KivRService>(other);
  if (to == nullptr || to == this) return 1;
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivDOMElement shown = self.get(KivString("LibraryHandle"));
  Module *old = nullptr;
  {
    KivBridgeCore::Guard<KivRObject> guard(to);
    to->_handler = _handler;
    to->_kind.store(_kindNow(), std::memory_order_relaxed);
    if (_module != nullptr) {
      old = to->_module;
      to->_module = _module;
      _module = nullptr;
    }
  }
  if (old != nullptr) {
    // The other element's own library, replaced: its record goes (the
    // mapping stays).
    kivTokenDrop(old->token);
    kivLibraryFree(old->module);
    delete old;
  }
  if (shown.getRealObj() != nullptr) {
    self.removeChild(shown);
    KivDOMElement target(other);
    target.set(shown);
  }
  return 1;
}

void KivRService::doKivActions(int n) {
  if (n == 0) registerKnownInterest();
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  long const serviceID = getNodeID();
  for (KivDOMNode child = self.getFirstChild(kivNodeTypeElement); child.getRealObj() != nullptr;
       child = child.getNextSibling(kivNodeTypeElement)) {
    long const tag = child.getNodeID();
    if (tag == kivTagPreload) {
      if (n == 1) {
        init();
      } else {
        KivEvent preload(static_cast<long>(kivTagPreload), self);
        preload.publish();
      }
    } else if (tag == kivTagRegisterClass) {
      installLoader();
      for (KivDOMNode c = child.getFirstChild(kivNodeTypeElement); c.getRealObj() != nullptr;
           c = c.getNextSibling(kivNodeTypeElement))
        KivFactory::registerClass(c.getNodeID(), serviceID);
    }
  }
}

void KivRService::endFromXML(long flags) {
  // A module is recorded by a load alone, never read from XML.
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  for (;;) {
    KivDOMElement forged = self.get(KivString("LibraryHandle"));
    if (forged.getRealObj() == nullptr) break;
    self.removeChild(forged);
  }
  if ((flags & 0x1) == 0) {
    setService(getNodeID());
    if ((flags & 0x4) != 0) doKivActions(1);
  }
  KivRCollection::endFromXML(flags);
}

// ---------------------------------------------------------------------------
// Routing.

bool KivRService::_mayRepublish() {
  if (branchDepth(this) < kMaxRepublishDepth) return true;
  if (!_loopWarned.exchange(true, std::memory_order_relaxed))
    kivLogf(KIV_LOG_WARNING, "Service %s: publishing loop, event dropped",
            logText(getNodeName()).c_str());
  return false;
}

void KivRService::_publishAs(KivDOMElement &action, KivEvent &event, KivDOMElement &parameters) {
  KivDOMElement object(event);
  KivProcess::getDispatcher().publish(action, object, parameters);
}

void KivRService::eventHandler(KivEvent &event) {
  int32_t kind;
  KivObject handler;
  KivString address, javaClass, classPath, tunnel;
  int32_t port = 0, newClass = 0;
  bool loadedNow = false;
  {
    KivBridgeCore::Guard<KivRObject> guard(this);
    if (_kindNow() == kivServiceUnloaded) {
      init();
      loadedNow = true;
    }
    kind = _kindNow();
    handler = _handler;
    address = _remoteAddress;
    port = _remotePort;
    javaClass = _javaClass;
    classPath = _classPath;
    tunnel = _tunnelEvent;
    if (kind == kivServiceJava && !loadedNow) {
      newClass = _newClass;
      _newClass = 0;
    }
  }
  if (loadedNow) {
    // Delivered again as a loaded service; a load that failed drops it (its
    // lines are the report).
    if (kind >= kivServiceJava && kind <= kivServiceTunnel) eventHandler(event);
    return;
  }
  switch (kind) {
    case kivServiceJava: {
      if (!_mayRepublish()) return;
      BranchScope scope(this);
      KivDOMElement action(getObject(kivClassParameters));
      KivDOMElement parameters(getObject(kivClassParameters));
      if (action.getRealObj() == nullptr || parameters.getRealObj() == nullptr) return;
      action.set(KivString("PublishToJava"));
      parameters.set(KivString("JavaClass"), javaClass);
      parameters.set(KivString("ClassPath"),
                     classPath.getRealObj() != nullptr ? classPath : KivString(""));
      parameters.setBool(KivString("NewClass"), newClass);
      _publishAs(action, event, parameters);
      return;
    }
    case kivServiceLibrary:
      if (event.isValidate() != 0)
        handler.validate(event);
      else
        handler.eventHandler(event);
      return;
    case kivServiceRemote:
    case kivServicePublisher:
      _publishOrRemote(event, address, port);
      return;
    case kivServiceTunnel: {
      if (!_mayRepublish()) return;
      BranchScope scope(this);
      KivDOMElement action(getObject(kivClassParameters));
      KivDOMElement parameters(getObject(kivClassParameters));
      if (action.getRealObj() == nullptr || parameters.getRealObj() == nullptr) return;
      action.set(tunnel);
      KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
      KivDOMElement invocation = self.get(KivString("InvocationConfig"));
      if (invocation.getRealObj() != nullptr) parameters.appendChild(invocation.cloneNode(1));
      _publishAs(action, event, parameters);
      return;
    }
    default:
      return;
  }
}

void KivRService::_publishOrRemote(KivEvent &event, KivString const &address, int32_t port) {
  long const ownID = getService();
  KivService owner = KivProcess::getServiceFromID(event.getOwner());
  // Forwarded under the name that "RemoteServiceName" gives; put back after.
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  bool swapped = false;
  if (event.getOwner() == ownID) {
    KivDOMElement remoteName = self.get(KivString("RemoteServiceName"));
    if (remoteName.getRealObj() != nullptr) {
      KivDOMNode first = remoteName.getFirstChild(kivNodeTypeElement);
      event.setOwner(first.getRealObj() != nullptr ? first.getNodeID() : 0L);
      swapped = true;
    }
  }
  KivDOMElement publisher = owner.getRealObj() != nullptr
                                ? KivDOMElement(owner).get(KivString("Publisher"))
                                : self.get(KivString("Publisher"));
  if (publisher.getRealObj() != nullptr) {
    if (_mayRepublish()) {
      BranchScope scope(this);
      KivDOMNode first = publisher.getFirstChild(kivNodeTypeElement);
      KivEvent publish(KivString("Publish"), KivDOMElement(event));
      // The owner lands on the event object, the original event: its own
      // service ID (not its owner while its object has a service).
      publish.setOwner(first.getRealObj() != nullptr ? first.getNodeID() : 0L);
      publish.publish();
    }
  } else {
    KivProcess::getDispatcher().publish(address, static_cast<long>(port), event);
  }
  if (swapped) event.setOwner(ownID);
}
// ---------------------------------------------------------------------------
// The module record.

KivProcAddress KivRService::_getProc(char const *name) {
  if (_module == nullptr || name == nullptr) return nullptr;
  KivProcAddress proc = nullptr;
  kivLibraryGetProcEx(_module->module, name, KIV_LIBRARY_QUIET, &proc, nullptr, 0);
  return proc;
}

long KivRService::_freeModule() {
  if (_module == nullptr) return KIV_ERR_LIBRARY;
  Module *record = _module;
  _module = nullptr;
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivDOMElement shown = self.get(KivString("LibraryHandle"));
  if (shown.getRealObj() != nullptr) self.removeChild(shown);
  kivTokenDrop(record->token);
  // The logger's window must not switch the flag words of a library that goes.
  KivLogger::unregisterService(getNodeID());
  long const code = kivLibraryFree(record->module);
  delete record;
  return code;
}

long KivRService::_initVersion() {
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivDOMElement function = firstOf(self, kFunctionNames);
  return versionOf(function);
}

// ---------------------------------------------------------------------------
// Inside the library.

namespace {

// The service object of a handle, or null.
KivRService *serviceOf(KivService &service) { return kivDOMReal<KivRService>(service); }

}  // namespace

int kivServiceTransfer(KivService &from, KivService &to) {
  KivRService *real = serviceOf(from);
  if (real == nullptr) return 0;
  KivBridgeCore::Guard<KivRObject> guard(real);
  return real->transferService(to);
}

void kivServiceDoActions(KivService &service, int n) {
  KivRService *real = serviceOf(service);
  if (real == nullptr) return;
  KivBridgeCore::Guard<KivRObject> guard(real);
  real->doKivActions(n);
}

void kivServiceSetHandler(KivService &service, KivObject &handler, long kind) {
  KivRService *real = serviceOf(service);
  if (real == nullptr) return;
  KivBridgeCore::Guard<KivRObject> guard(real);
  real->setHandler(handler, kind);
}

int kivServiceHasModule(KivService &service) {
  KivRService *real = serviceOf(service);
  if (real == nullptr) return 0;
  KivBridgeCore::Guard<KivRObject> guard(real);
  return real->_hasModule() ? 1 : 0;
}

long kivServiceInitVersion(KivService &service) {
  KivRService *real = serviceOf(service);
  if (real == nullptr) return 0;
  KivBridgeCore::Guard<KivRObject> guard(real);
  return real->_initVersion();
}

KivProcAddress kivServiceGetProc(KivService &service, char const *name) {
  KivRService *real = serviceOf(service);
  if (real == nullptr) return nullptr;
  KivBridgeCore::Guard<KivRObject> guard(real);
  return real->_getProc(name);
}

long kivServiceFreeModule(KivService &service) {
  KivRService *real = serviceOf(service);
  if (real == nullptr) return KIV_ERR_LIBRARY;
  KivBridgeCore::Guard<KivRObject> guard(real);
  return real->_freeModule();
}

KivServiceModuleOpen kivServiceSetModuleOpen(KivServiceModuleOpen open) {
  return gModuleOpen.exchange(open != nullptr ? open : &kivLibraryLoadEx,
                              std::memory_order_acq_rel);
}

void kivServiceClassesRegister() {
  KivFactory::registerInternalClass(new KivService(), new KivRService());
  KivFactory::registerInternalClass(new KivServices(), new KivRServices());
  KivFactory::registerInternalClass(new KivCredential(), new KivRCredential());
  // None of them is made from the "dt" of untrusted XML.
  KivFactory::setXmlLocal(kivClassService);
  KivFactory::setXmlLocal(kivClassServices);
  KivFactory::setXmlLocal(kivClassCredential);
}
