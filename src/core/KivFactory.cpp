// The class registry: an ordered set of class entries in process slot
// kivSlotRegistry, guarded by numbered lock kivLockFactory.
//
// The lock is held only to find, add, change or detach entries. Whatever may
// run code of other classes (a prototype's createAnother, a service's load,
// a prototype's release) runs after the lock is released, on a counted copy
// of the prototype handle or on an entry already taken out of the registry.
#include <KivClassIds.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>

#include "collections/_KivOrderedSetImpl.h"
#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"
#include "core/KivInstanceHooks.h"
#include "core/KivLogSink.h"
#include "core/KivObjectInternals.h"
#include "core/KivSlots.h"
#include "core/KivThreadKey.h"

namespace {

KivStartupRecord const kStartup = {kivLockFactory, kivSlotFactoryMagic, kivSlotFactoryCount,
                                   0xEA67C11Fu, "KivFactory"};

// The leading field of an entry is its key, so a look-up builds no entry.
struct KivFactoryKey {
  int32_t classID;
};

struct _KivRFactoryClassEntry : KivFactoryKey {
  KIV_CLASS_ALLOCATOR

  _KivRFactoryClassEntry() : KivFactoryKey{0}, prototype(nullptr), serviceID(0), xmlLocal(false) {}

  KivObject *prototype;  // heap handle owned by the registry; null: not registered yet
  int32_t serviceID;     // the providing service while there is no prototype
  KivString path;        // Java class path
  // The "dt" mark: false a value class, built from any XML; true a local
  // class, built from XML only under the parser's trusted switch.
  bool xmlLocal;
};

// The built-in classes whose making, reading or printing touches files,
// sockets, channels, threads, modules or process-wide state, and the node
// list and the path (no elements): their "dt" mark is local from their
// first entry on. Every other built-in class is a value class; a service
// marks its own with KivFactory::setXmlLocal.
constexpr long kXmlLocalClasses[] = {
    kivClassConfiguration, kivClassDispatcher,   kivClassIOStream,          kivClassIPC,
    kivClassReaderThread,  kivClassService,      kivClassServices,          kivClassTagManager,
    kivClassThread,        kivClassWorkerThread, kivClassTCPListenerThread, kivClassDomNodeList,
    kivClassXPointer,      kivClassFile,         kivClassCredential,
};

bool isXmlLocalBuiltin(int32_t id) {
  for (long local : kXmlLocalClasses)
    if (local == id) return true;
  return false;
}

int byClassID(void *a, void *b) {
  return static_cast<KivFactoryKey *>(a)->classID < static_cast<KivFactoryKey *>(b)->classID;
}

inline int32_t idOf(long classID) { return static_cast<int32_t>(classID); }

_KivOrderedSetImpl *registry() {
  return reinterpret_cast<_KivOrderedSetImpl *>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotRegistry));
}

// The entry of a class ID; null when none. Under kivLockFactory.
_KivRFactoryClassEntry *findEntry(_KivOrderedSetImpl *set, int32_t id) {
  KivFactoryKey key{id};
  _KivOrderedSetIter it = set->find(&key);
  if (it == set->end()) return nullptr;
  return static_cast<_KivRFactoryClassEntry *>(static_cast<KivFactoryKey *>(*it));
}

// Inserts a new entry; null when it could not be stored. Under kivLockFactory.
_KivRFactoryClassEntry *addEntry(_KivOrderedSetImpl *set, int32_t id) {
  _KivRFactoryClassEntry *entry = new _KivRFactoryClassEntry();
  if (entry == nullptr) return nullptr;
  entry->classID = id;
  entry->xmlLocal = isXmlLocalBuiltin(id);
  if (set->insert_unique(static_cast<KivFactoryKey *>(entry)) == 0) {
    delete entry;
    return nullptr;
  }
  return entry;
}

void freeEntry(_KivRFactoryClassEntry *entry) {
  if (entry->prototype != nullptr) entry->prototype->freeBridge();
  delete entry;
}

// What a creation learns of a class under kivLockFactory.
struct Lookup {
  bool registry = false;
  bool found = false;
  int32_t serviceID = 0;
  KivObject prototype;  // a counted copy, empty without a prototype
};

Lookup lookUp(int32_t id) {
  Lookup result;
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  if (set == nullptr) return result;
  result.registry = true;
  _KivRFactoryClassEntry *entry = findEntry(set, id);
  if (entry == nullptr) return result;
  result.found = true;
  if (entry->prototype != nullptr)
    result.prototype = *entry->prototype;
  else
    result.serviceID = entry->serviceID;
  return result;
}

// ---------------------------------------------------------------------------
// Service loading: one load at a time per service. A thread that asks for a
// service another thread is loading waits for that load; a thread that asks
// again from inside its own load (the service creating its own classes)
// does not load a second time.

std::atomic<KivFactoryServiceLoader> gLoader{nullptr};

struct Loading {
  int32_t serviceID;
  uint64_t owner;
  Loading *next;
};

std::mutex gLoadingMutex;
std::condition_variable gLoadingDone;
Loading *gLoading = nullptr;  // loads under way, under gLoadingMutex

Loading *loadingOf(int32_t serviceID) {
  for (Loading *l = gLoading; l != nullptr; l = l->next)
    if (l->serviceID == serviceID) return l;
  return nullptr;
}

// Loads the service of class id unless the class has a prototype by the
// time this thread may load it. Never called under kivLockFactory.
void loadService(int32_t id, int32_t serviceID) {
  uint64_t const me = kiv::threadKey();
  Loading mine{serviceID, me, nullptr};
  {
    std::unique_lock<std::mutex> guard(gLoadingMutex);
    for (;;) {
      Loading *l = loadingOf(serviceID);
      if (l == nullptr) break;
      if (l->owner == me) return;  // inside this thread's own load of the service
      gLoadingDone.wait(guard);
    }
    mine.next = gLoading;
    gLoading = &mine;
  }

  Lookup again = lookUp(id);
  KivFactoryServiceLoader loader = gLoader.load(std::memory_order_acquire);
  if (again.found && again.prototype.getRealObj() == nullptr && again.serviceID == serviceID &&
      loader != nullptr)
    loader(serviceID);

  std::lock_guard<std::mutex> guard(gLoadingMutex);
  for (Loading **p = &gLoading; *p != nullptr; p = &(*p)->next) {
    if (*p == &mine) {
      *p = mine.next;
      break;
    }
  }
  gLoadingDone.notify_all();
}

// The prototype of a class, loading its service when needed.
Lookup prototypeOf(int32_t id) {
  Lookup found = lookUp(id);
  if (found.found && found.prototype.getRealObj() == nullptr && found.serviceID != 0) {
    loadService(id, found.serviceID);
    found = lookUp(id);
  }
  return found;
}

// The object model's creation by class ID goes through the factory.
KivObject createByClassID(long classID, long extra, long serviceID) {
  return KivFactory::getObjectStatic(classID, extra, serviceID);
}

// The entry of a class ID, made when missing. Under kivLockFactory.
_KivRFactoryClassEntry *entryFor(_KivOrderedSetImpl *set, int32_t id) {
  _KivRFactoryClassEntry *entry = findEntry(set, id);
  return entry != nullptr ? entry : addEntry(set, id);
}

// Stores handle as the prototype of id unless the class has one.
void storePrototype(int32_t id, KivObject *handle) {
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  if (set == nullptr) return;
  _KivRFactoryClassEntry *entry = entryFor(set, id);
  if (entry == nullptr || entry->prototype != nullptr) return;
  entry->serviceID = 0;
  entry->prototype = handle;
}

// The last destroy's step for the default document (installed by the
// code that keeps it).
std::atomic<KivFactoryTeardown> gTeardown{nullptr};

void teardown() {
  KivFactoryTeardown step = gTeardown.load(std::memory_order_acquire);
  if (step != nullptr) step();
}

}  // namespace

void kivFactorySetTeardown(KivFactoryTeardown step) {
  gTeardown.store(step, std::memory_order_release);
}

KivFactoryServiceLoader kivFactorySetServiceLoader(KivFactoryServiceLoader loader) {
  return gLoader.exchange(loader, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------
// The handle.

KivFactory::KivFactory() : KivObject() {}
KivFactory::KivFactory(KivFactory const &other) : KivObject(other) {}
KivFactory &KivFactory::operator=(KivFactory const &other) {
  KivObject::operator=(other);
  return *this;
}
KivObject *KivFactory::newBridge() const { return nullptr; }
void KivFactory::freeBridge() {}

// ---------------------------------------------------------------------------
// Start-up and shut-down.

void KivFactory::init() {
  long count = KivStartupRecordInit(kStartup, true);
  if (count == 1 && registry() == nullptr) {
    void *block = KivGlobalAlloc(KIV_SCOPE_PROCESS, sizeof(_KivOrderedSetImpl));
    if (block != nullptr) {
      _KivOrderedSetImpl *set = new (block) _KivOrderedSetImpl(byClassID);
      if (set->valid()) {
        KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotRegistry, reinterpret_cast<KivWord>(set));
        kivObjectSetCreateHook(&createByClassID);
      } else {
        set->~_KivOrderedSetImpl();
        KivGlobalFree(KIV_SCOPE_PROCESS, block);
      }
    }
  }
  if (count != 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kStartup.lock);
  kivLogf(2, "Initializating KivFactory, invocation #%ld, for current process", count);
}

void KivFactory::destroy() {
  long count = KivStartupRecordDestroy(kStartup, true);
  if (count < 0) return;
  _KivOrderedSetImpl *set = nullptr;
  if (count == 0) {
    kivLogLine(2, "Destroying KivFactory");
    set = registry();
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotRegistry, 0);
    kivObjectSetCreateHook(nullptr);
  }
  KivGlobalUnlock(KIV_SCOPE_PROCESS, kStartup.lock);
  if (set == nullptr) {
    if (count == 0) teardown();
    return;
  }
  // The registry is out of reach now: free its entries without the lock.
  while (set->size() > 0) {
    _KivOrderedSetIter first = set->begin();
    _KivRFactoryClassEntry *entry =
        static_cast<_KivRFactoryClassEntry *>(static_cast<KivFactoryKey *>(*first));
    set->erase(first);
    freeEntry(entry);
  }
  set->~_KivOrderedSetImpl();
  KivGlobalFree(KIV_SCOPE_PROCESS, set);
  teardown();
}

// ---------------------------------------------------------------------------
// Creation.

KivObject KivFactory::getObjectStatic(long classID, long, long serviceID) {
  int32_t const id = idOf(classID);
  Lookup found = prototypeOf(id);
  if (found.prototype.getRealObj() != nullptr) {
    KivObject result = found.prototype.createAnother();
    if (result.getRealObj() != nullptr) result.setService(serviceID);
    return result;
  }
  if (!found.registry || found.found || id != kivClassObject) return KivObject();
  return kivObjectMakeBase(serviceID);
}

KivObject KivFactory::getObjectStatic(long classID, long extra, KivObject &owner) {
  return getObjectStatic(classID, extra, owner.getRealObj() != nullptr ? owner.getService() : 0L);
}

KivObject KivFactory::getObjectStatic(long classID, KivObject &owner) {
  return getObjectStatic(classID, 0L, owner);
}

KivObject KivFactory::getObjectStatic(long classID, long extra) {
  return getObjectStatic(classID, extra, 0L);
}

KivObject KivFactory::getObjectStatic(KivString const &name, long extra) {
  return getObjectStatic(name, extra, 0L);
}

KivObject KivFactory::getObjectStatic(KivString const &name, long extra, long serviceID) {
  return getObjectStatic(KivProcess::nameToTag(name), extra, serviceID);
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

// With the name table on, instance accounting learns the class's two
// records: its handles by class ID, its real objects by their class key.
void bindClassRecords(long classID, KivRObject *real) {
  if (!kivInstanceNameTableOn()) return;
  KivDebuggerBindClass(classID, 1, 0);
  if (real != nullptr) KivDebuggerBindClass(classID, 0, kivDebuggerClassKey(real));
}

}  // namespace

void KivFactory::registerInternalClass(long classID, KivObject *handle, void *real) {
  if (handle == nullptr) return;
  KivRObject *object = static_cast<KivRObject *>(real);
  bindClassRecords(classID, object);
  if (object != nullptr && handle->getRealObj() != object) {
    KivObject target(object);
    handle->KivObject::operator=(target);
  }
  storePrototype(idOf(classID), handle);
}

void KivFactory::registerInternalClass(KivObject *handle, void *real) {
  if (real == nullptr) return;
  registerInternalClass(static_cast<KivRObject *>(real)->getClassID(), handle, real);
}

void KivFactory::registerClass(KivObject *handle, KivObject *prototype) {
  if (handle == nullptr || prototype == nullptr) return;
  long const classID = prototype->getClassID();
  bindClassRecords(classID, prototype->getRealKivObj());
  handle->KivObject::operator=(*prototype);
  storePrototype(idOf(classID), handle);
}

void KivFactory::registerClass(long classID, long serviceID) {
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  if (set == nullptr || findEntry(set, idOf(classID)) != nullptr) return;
  _KivRFactoryClassEntry *entry = addEntry(set, idOf(classID));
  if (entry != nullptr) entry->serviceID = idOf(serviceID);
}

void KivFactory::unregisterClass(long classID) {
  _KivRFactoryClassEntry *entry = nullptr;
  {
    kiv::NumberedLock lock(kivLockFactory);
    _KivOrderedSetImpl *set = registry();
    if (set == nullptr) return;
    KivFactoryKey key{idOf(classID)};
    _KivOrderedSetIter it = set->find(&key);
    if (it == set->end()) return;
    entry = static_cast<_KivRFactoryClassEntry *>(static_cast<KivFactoryKey *>(*it));
    set->erase(it);
  }
  freeEntry(entry);
}

void KivFactory::registerJavaClass(long classID, KivString path) {
  KivString old;
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  if (set == nullptr) return;
  _KivRFactoryClassEntry *entry = entryFor(set, idOf(classID));
  if (entry == nullptr) return;
  old = entry->path;  // released after the lock, with this scope
  entry->path = path;
}

void KivFactory::setXmlLocal(long classID) {
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  if (set == nullptr) return;
  _KivRFactoryClassEntry *entry = entryFor(set, idOf(classID));
  if (entry != nullptr) entry->xmlLocal = true;
}

KivObject kivFactoryXmlPrototype(long classID, int trusted) {
  int32_t const id = idOf(classID);
  Lookup found = prototypeOf(id);
  if (found.prototype.getRealObj() == nullptr) return KivObject();
  if (trusted != 0) return found.prototype;
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  _KivRFactoryClassEntry *entry = set != nullptr ? findEntry(set, id) : nullptr;
  if (entry == nullptr || entry->xmlLocal) return KivObject();
  return found.prototype;
}

KivString KivFactory::getJavaClassPath(long classID) {
  kiv::NumberedLock lock(kivLockFactory);
  _KivOrderedSetImpl *set = registry();
  _KivRFactoryClassEntry *entry = set != nullptr ? findEntry(set, idOf(classID)) : nullptr;
  return entry != nullptr ? entry->path : KivString();
}

// ---------------------------------------------------------------------------
// Heap handles.

KivObject *KivFactory::newBridgeDerived(KivObject *handle) {
  if (handle == nullptr) return nullptr;
  int32_t const id = idOf(handle->getClassID());
  for (int attempt = 0; attempt < 2; ++attempt) {
    KivObject *copy = nullptr;
    int32_t serviceID = 0;
    {
      kiv::NumberedLock lock(kivLockFactory);
      _KivOrderedSetImpl *set = registry();
      _KivRFactoryClassEntry *entry = set != nullptr ? findEntry(set, id) : nullptr;
      if (entry == nullptr) return nullptr;
      // A prototype is a handle of a library class, whose newBridge only
      // copies the handle.
      if (entry->prototype != nullptr)
        copy = entry->prototype->newBridge();
      else
        serviceID = entry->serviceID;
    }
    if (copy != nullptr) {
      copy->KivObject::operator=(*handle);
      return copy;
    }
    if (serviceID == 0 || attempt > 0) return nullptr;
    loadService(id, serviceID);
  }
  return nullptr;
}

KivObject *KivFactory::newBridge(KivObject const &h) { return h.newBridge(); }

KivObject *KivFactory::newBridge(KivRObject const &r) {
  return const_cast<KivRObject &>(r).newBridge();
}

void KivFactory::freeBridge(KivObject const *&p) {
  if (p != nullptr) const_cast<KivObject *>(p)->freeBridge();
  p = nullptr;
}
