// Instance accounting: the table in process slot 38 under lock 16, the
// per-thread pending objects, the class keys and the report.
#include "core/KivInstanceHooks.h"

#include <KivObject.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "core/KivSlots.h"
#include "memory/KivAlloc.h"
#include "memory/KivMemoryOptions.h"

std::atomic<bool> gKivInstanceCounting{false};

void kivInstanceSetCounting(bool on) { gKivInstanceCounting.store(on, std::memory_order_relaxed); }

namespace {

KivStartupRecord const kStartup = {kivLockInstances, kivSlotInstancesMagic, kivSlotInstancesCount,
                                   0xAF92FA11u, "KivDebugger"};
constexpr KivProcessLock kLock = kivLockInstances;
constexpr KivProcessSlot kTableSlot = kivSlotInstances;
constexpr long kGrowth = 256;
constexpr uint32_t kSideBit = 0x80000000u;

std::atomic<bool> gNameTable{false};

// A thread's pending objects. Every field is read and written under lock
// 16; the list of all threads' records also under the leaf mutex, so that a
// thread can leave it while the process tables are gone.
struct Pending {
  KivRObject *real = nullptr;
  KivObject *handle = nullptr;
  Pending *prev = nullptr;
  Pending *next = nullptr;
  bool linked = false;
};

struct Threads {
  std::mutex mutex;
  Pending *first = nullptr;
};

Threads &threads() {
  static Threads *t = new Threads();  // lives for the process: threads exit late
  return *t;
}

thread_local Pending tPending;
thread_local bool tInside = false;  // inside the accounting: hooks count nothing
thread_local bool tExited = false;  // past this thread's exit step

void unlink(Pending *p) {
  Threads &t = threads();
  std::lock_guard<std::mutex> g(t.mutex);
  if (!p->linked) return;
  if (p->prev != nullptr) p->prev->next = p->next;
  if (p->next != nullptr) p->next->prev = p->prev;
  if (t.first == p) t.first = p->next;
  p->prev = p->next = nullptr;
  p->linked = false;
}

// Class keys: one number per distinct kind-words table, for the process.
struct Keys {
  std::mutex mutex;
  std::unordered_map<uint32_t const *, uint32_t> map;
};

Keys &keys() {
  static Keys *k = new Keys();  // lives for the process: keys stay in objects
  return *k;
}

// Lock 16 and the table for one scope; table is null when there is none.
struct TableScope {
  bool held;
  _KivDebugTable *table = nullptr;
  bool wasInside;
  TableScope() : held(KivGlobalLock(KIV_SCOPE_PROCESS, kLock) != 0), wasInside(tInside) {
    tInside = true;
    if (held)
      table = reinterpret_cast<_KivDebugTable *>(KivGlobalGet(KIV_SCOPE_PROCESS, kTableSlot));
  }
  ~TableScope() {
    tInside = wasInside;
    if (held) KivGlobalUnlock(KIV_SCOPE_PROCESS, kLock);
  }
  TableScope(TableScope const &) = delete;
  TableScope &operator=(TableScope const &) = delete;
};

// Grows an array of count items of size bytes by kGrowth items; false when
// memory runs out (the array is unchanged).
bool grow(void **items, long *capacity, long count, size_t size) {
  void *bigger = kivCountingCalloc(static_cast<size_t>(*capacity + kGrowth), size);
  if (bigger == nullptr) return false;
  if (*items != nullptr) {
    std::memcpy(bigger, *items, static_cast<size_t>(count) * size);
    kivCountingFree(*items);
  }
  *items = bigger;
  *capacity += kGrowth;
  return true;
}

_KivDebugClassEntry *append(_KivDebugTable *t, uint32_t key, int32_t side, int32_t classID) {
  if (t->classCount == t->classCapacity &&
      !grow(reinterpret_cast<void **>(&t->classes), &t->classCapacity, t->classCount,
            sizeof(_KivDebugClassEntry)))
    return nullptr;
  _KivDebugClassEntry *e = &t->classes[t->classCount++];
  *e = _KivDebugClassEntry{key, side, classID, 0, 0};
  return e;
}

_KivDebugClassEntry *byKey(_KivDebugTable *t, uint32_t key) {
  for (long i = 0; i < t->classCount; ++i)
    if (t->classes[i].key == key) return &t->classes[i];
  return nullptr;
}

_KivDebugClassEntry *byClass(_KivDebugTable *t, int32_t classID, int32_t side) {
  for (long i = 0; i < t->classCount; ++i)
    if (t->classes[i].key == 0 && t->classes[i].classID == classID && t->classes[i].side == side)
      return &t->classes[i];
  return nullptr;
}

// The record of a class key or a (class ID, side), made when missing.
_KivDebugClassEntry *recordOfKey(_KivDebugTable *t, uint32_t key) {
  _KivDebugClassEntry *e = byKey(t, key);
  return e != nullptr ? e : append(t, key, 0, 0);
}

_KivDebugClassEntry *recordOfClass(_KivDebugTable *t, int32_t classID, int32_t side) {
  _KivDebugClassEntry *e = byClass(t, classID, side);
  return e != nullptr ? e : append(t, 0, side, classID);
}

inline int32_t classOfKey(uint32_t handleKey) {
  return static_cast<int32_t>(handleKey & ~kSideBit);
}
inline int32_t sideOfKey(uint32_t handleKey) { return (handleKey & kSideBit) != 0 ? 1 : 0; }

// Counts a pending real object as created: its class is final now.
void countReal(_KivDebugTable *t, KivRObject *o) {
  uint32_t const key = kivDebuggerClassKey(o);
  o->_kivClassKey = key;
  if (_KivDebugClassEntry *e = recordOfKey(t, key)) ++e->created;
}

// Counts a pending handle as created and gives it its debugger key: the
// class ID, with the top bit for the library's handle classes. A key equal
// to the real-object magic would make the handle pass for a real object.
void countHandle(_KivDebugTable *t, KivObject *h) {
  int32_t const classID = static_cast<int32_t>(h->getActualClassID());
  uint32_t key = static_cast<uint32_t>(classID) | (h->isBridge() > 0 ? kSideBit : 0u);
  if (key == KIV_REAL_OBJECT_MAGIC) key = kSideBit;
  h->_kivTag = key;
  if (_KivDebugClassEntry *e = recordOfClass(t, classOfKey(key), sideOfKey(key))) ++e->created;
}

// This thread's record, linked into the list on first use; null once the
// thread is past its exit step.
Pending *mine();

// Counts this thread's pending objects as created when the thread exits.
struct ExitStep {
  ~ExitStep() {
    {
      TableScope s;
      if (s.table != nullptr) {
        if (tPending.real != nullptr) countReal(s.table, tPending.real);
        if (tPending.handle != nullptr) countHandle(s.table, tPending.handle);
      }
      tPending.real = nullptr;
      tPending.handle = nullptr;
    }
    unlink(&tPending);
    tExited = true;
  }
};

Pending *mine() {
  if (tExited) return nullptr;
  if (!tPending.linked) {
    static thread_local ExitStep step;
    (void)step;
    Threads &t = threads();
    std::lock_guard<std::mutex> g(t.mutex);
    tPending.next = t.first;
    if (t.first != nullptr) t.first->prev = &tPending;
    t.first = &tPending;
    tPending.linked = true;
  }
  return &tPending;
}

// Clears an object that is pending on some thread; true when one was.
// Under lock 16.
template <typename T>
bool clearPending(T *o, T *Pending::*field) {
  Threads &t = threads();
  std::lock_guard<std::mutex> g(t.mutex);
  for (Pending *p = t.first; p != nullptr; p = p->next) {
    if (p->*field == o) {
      p->*field = nullptr;
      return true;
    }
  }
  return false;
}

void clearAllPending() {
  Threads &t = threads();
  std::lock_guard<std::mutex> g(t.mutex);
  for (Pending *p = t.first; p != nullptr; p = p->next) {
    p->real = nullptr;
    p->handle = nullptr;
  }
}

char const *nameOf(_KivDebugTable *t, int32_t id) {
  char const *found = nullptr;
  for (long i = 0; i < t->nameCount; ++i)
    if (t->names[i].id == id) found = t->names[i].name;
  return found;
}

void report(_KivDebugTable *t) {
  for (long i = 0; i < t->classCount; ++i) {
    _KivDebugClassEntry &e = t->classes[i];
    int32_t const live = e.created - e.destroyed;
    if (live > 0) {
      char *name = nullptr;
      long side = 0;
      if (e.key != 0)
        KivDebuggerFindNameByKey(e.key, &name, &side);
      else
        KivDebuggerFindNameByClassID(e.classID, &name);
      kivLogf(1, "%" PRId32 " instance%s of %s not freed", live, live >= 2 ? "s" : "",
              name != nullptr ? name : "<Unknown Class>");
      kivLoggerSetAutoClose(0);
    }
    e = _KivDebugClassEntry{0, 0, 0, 0, 0};
  }
}

void freeTable(_KivDebugTable *t) {
  kivCountingFree(t->classes);
  for (long i = 0; i < t->nameCount; ++i) kivCountingFree(t->names[i].name);
  kivCountingFree(t->names);
  kivCountingFree(t);
}

}  // namespace

bool kivInstanceNameTableOn() { return gNameTable.load(std::memory_order_relaxed); }
void kivInstanceSetNameTable(bool on) { gNameTable.store(on, std::memory_order_relaxed); }

uint32_t kivDebuggerClassKey(KivRObject const *object) {
  uint32_t const *kind = object->_kivKindWords();
  Keys &k = keys();
  std::lock_guard<std::mutex> g(k.mutex);
  auto it = k.map.find(kind);
  if (it != k.map.end()) return it->second;
  uint32_t const key = static_cast<uint32_t>(k.map.size()) + 1;
  try {
    k.map.emplace(kind, key);
  } catch (...) {
    // Out of memory: the class shares the next key with the next new class.
  }
  return key;
}

void KivDebuggerInit() {
  long count;
  {
    bool const inside = tInside;
    tInside = true;
    count = KivStartupRecordInit(kStartup, true);
    if (count == 1) {
      auto *t = static_cast<_KivDebugTable *>(kivCountingCalloc(1, sizeof(_KivDebugTable)));
      KivGlobalSet(KIV_SCOPE_PROCESS, kTableSlot, reinterpret_cast<KivWord>(t));
      if (t == nullptr) kivLogLine(0, "KivDebugger: out of memory, no instance accounting");
      clearAllPending();
      kivInstanceSetCounting(t != nullptr &&
                             (kivMemOption(KIV_MEM_OPTION_KIV) & KIV_MEM_DIAG_COUNT) != 0);
    }
    if (count > 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kLock);
    tInside = inside;
  }
  kivLogf(2, "Initializating KivDebugger, invocation #%ld, for current process", count);
}

void KivDebuggerDestroy() {
  bool const inside = tInside;
  tInside = true;
  long const count = KivStartupRecordDestroy(kStartup, true);
  if (count == 0) {
    kivLogLine(2, "Destroying KivDebugger");
    auto *t = reinterpret_cast<_KivDebugTable *>(KivGlobalGet(KIV_SCOPE_PROCESS, kTableSlot));
    if (t != nullptr) {
      report(t);
      freeTable(t);
    }
    KivGlobalSet(KIV_SCOPE_PROCESS, kTableSlot, 0);
    kivInstanceSetCounting(false);
    clearAllPending();
  }
  if (count >= 0) KivGlobalUnlock(KIV_SCOPE_PROCESS, kLock);
  tInside = inside;
}

_KivDebugTable *KivDebuggerLockTable() {
  if (!KivGlobalLock(KIV_SCOPE_PROCESS, kLock)) return nullptr;
  auto *t = reinterpret_cast<_KivDebugTable *>(KivGlobalGet(KIV_SCOPE_PROCESS, kTableSlot));
  if (t == nullptr) KivGlobalUnlock(KIV_SCOPE_PROCESS, kLock);
  return t;
}

void KivDebuggerUnlockTable() { KivGlobalUnlock(KIV_SCOPE_PROCESS, kLock); }

namespace {

// A counted object's record (null when it can't be made); uncounted objects
// have no class key or debugger key yet.
inline bool counted(KivRObject const *o) { return o->_kivClassKey != 0; }
inline bool counted(KivObject const *h) { return h->_kivTag != 0; }
_KivDebugClassEntry *recordOf(_KivDebugTable *t, KivRObject const *o) {
  return recordOfKey(t, o->_kivClassKey);
}
_KivDebugClassEntry *recordOf(_KivDebugTable *t, KivObject const *h) {
  return recordOfClass(t, classOfKey(h->_kivTag), sideOfKey(h->_kivTag));
}

// A new object: the thread's pending one of its kind is counted, the new one
// becomes pending.
template <typename T>
void created(T *o, T *Pending::*field, void (*count)(_KivDebugTable *, T *)) {
  if (tInside) return;
  TableScope s;
  Pending *p = s.table != nullptr ? mine() : nullptr;
  if (p == nullptr) return;
  if (p->*field != nullptr) count(s.table, p->*field);
  p->*field = o;
}

template <typename T>
void destroyed(T *o, T *Pending::*field) {
  if (tInside || o == nullptr) return;
  TableScope s;
  if (s.table == nullptr) return;
  if (!counted(o)) {
    // Pending here or on another thread, or made while the accounting was
    // off: counted neither way.
    if (tPending.*field == o)
      tPending.*field = nullptr;
    else
      clearPending(o, field);
    return;
  }
  if (_KivDebugClassEntry *e = recordOf(s.table, o)) ++e->destroyed;
}

}  // namespace

void KivDebuggerRealCreated(KivRObject *object) { created(object, &Pending::real, &countReal); }
void KivDebuggerRealDestroyed(KivRObject *object) { destroyed(object, &Pending::real); }
void KivDebuggerBridgeCreated(KivObject *handle) {
  created(handle, &Pending::handle, &countHandle);
}
void KivDebuggerBridgeDestroyed(KivObject *handle) { destroyed(handle, &Pending::handle); }

void KivDebuggerBindClass(long classID, long side, uint32_t key) {
  TableScope s;
  if (s.table == nullptr) return;
  int32_t const id = static_cast<int32_t>(classID);
  int32_t const sd = static_cast<int32_t>(side);
  for (long i = 0; i < s.table->classCount; ++i) {
    _KivDebugClassEntry &e = s.table->classes[i];
    if ((key != 0 && e.key == key) || (e.classID == id && e.side == sd)) {
      e.side = sd;
      e.classID = id;
      return;
    }
  }
  append(s.table, key, sd, id);
}

void KivDebuggerAddName(unsigned short const *units, long length, long id) {
  TableScope s;
  if (s.table == nullptr || length < 0) return;
  _KivDebugTable *t = s.table;
  int32_t const tag = static_cast<int32_t>(id);
  for (long i = 0; i < t->nameCount; ++i)
    if (t->names[i].id == tag) return;
  if (t->nameCount == t->nameCapacity &&
      !grow(reinterpret_cast<void **>(&t->names), &t->nameCapacity, t->nameCount,
            sizeof(KivDebugNameData)))
    return;
  char *copy = nullptr;
  if (units != nullptr) {
    copy = static_cast<char *>(kivCountingMalloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr) return;
    for (long i = 0; i < length; ++i) copy[i] = static_cast<char>(units[i] & 0xFF);
    copy[length] = '\0';
  }
  t->names[t->nameCount++] = KivDebugNameData{copy, tag};
}

int KivDebuggerFindNameByKey(uint32_t key, char **name, long *side) {
  if (name != nullptr) *name = nullptr;
  TableScope s;
  if (s.table == nullptr) return 0;
  _KivDebugClassEntry *e = byKey(s.table, key);
  if (e == nullptr) return 0;
  if (side != nullptr) *side = e->side;
  if (name != nullptr) *name = const_cast<char *>(nameOf(s.table, e->classID));
  return s.table->classes != nullptr && s.table->names != nullptr ? 1 : 0;
}

int KivDebuggerFindNameByClassID(long classID, char **name) {
  if (name != nullptr) *name = nullptr;
  TableScope s;
  if (s.table == nullptr) return 0;
  if (name != nullptr) *name = const_cast<char *>(nameOf(s.table, static_cast<int32_t>(classID)));
  return s.table->classes != nullptr && s.table->names != nullptr ? 1 : 0;
}
