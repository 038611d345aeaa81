// The thread table and the thread data words that live in its entries.
#include <atomic>
#include <new>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivSlots.h"
#include "core/KivThreadKey.h"
#include "core/KivThreadTable.h"
#include "memory/KivAlloc.h"

namespace {

constexpr uint32_t kSize = KIV_THREAD_TABLE_SIZE;

struct Entry {
  std::atomic<uint64_t> key;
  std::atomic<void *> thread;
  // The owner's cache while the owner set it (cleared with the entry).
  std::atomic<std::atomic<uint64_t> *> cache;
  std::atomic<KivWord> words[KIV_THREAD_WORDS];
  std::atomic<KivGlobalDestroyFunc> destroy[KIV_THREAD_WORDS];
};

struct Table {
  uint32_t generation;
  uint32_t used;  // entries holding a key, under lock 18
  bool fullLogged;
  Entry entries[kSize];
};

// A new number for each table made, never 0.
std::atomic<uint32_t> gGeneration{0};

// The calling thread's entry: (table generation << 32) | (index + 1), or 0.
thread_local std::atomic<uint64_t> tCache{0};
// Set while the thread is being adopted or is leaving.
thread_local bool tBusy = false;

struct ExitGuard {
  ~ExitGuard() { KivGlobalThreadExit(); }
};

inline bool validWord(long n) { return n >= 0 && n < KIV_THREAD_WORDS; }

Table *table() {
  return reinterpret_cast<Table *>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotThreadTable));
}

inline uint64_t cacheWord(Table *t, uint32_t index) {
  return (static_cast<uint64_t>(t->generation) << 32) | (index + 1);
}

// The entry holding key, searched from its home entry with one wrap (free
// entries on the way do not end the search); kSize when none. Lock 18 held.
uint32_t search(Table *t, uint64_t key) {
  uint32_t home = static_cast<uint32_t>(key % kSize);
  for (uint32_t i = 0; i < kSize; ++i) {
    uint32_t at = (home + i) % kSize;
    if (t->entries[at].key.load(std::memory_order_relaxed) == key) return at;
  }
  return kSize;
}

// The entry becomes the calling thread's: its cache names it, and the
// thread leaves the table when it exits. Lock 18 held.
void own(Table *t, uint32_t index) {
  static thread_local ExitGuard guard;
  (void)guard;
  t->entries[index].cache.store(&tCache, std::memory_order_relaxed);
  tCache.store(cacheWord(t, index), std::memory_order_release);
}

// Frees an entry under lock 18; answers its object, which the caller frees
// once the lock is released.
void *release(Table *t, uint32_t index) {
  Entry &e = t->entries[index];
  if (std::atomic<uint64_t> *cache = e.cache.exchange(nullptr, std::memory_order_relaxed))
    cache->store(0, std::memory_order_release);
  e.key.store(0, std::memory_order_relaxed);
  --t->used;
  return e.thread.exchange(nullptr, std::memory_order_acq_rel);
}

void freeHandle(void *handle) {
  if (handle) kivThreadObjectFree(handle);
}

// The calling thread's entry, or null.
Entry *ownEntry(Table *t) {
  if (!t) return nullptr;
  uint64_t c = tCache.load(std::memory_order_acquire);
  if (c != 0 && static_cast<uint32_t>(c >> 32) == t->generation)
    return &t->entries[static_cast<uint32_t>(c) - 1];
  kiv::NumberedLock guard(kivLockThreads);
  if (!guard.held() || table() != t) return nullptr;
  uint32_t at = search(t, kiv::threadKey());
  if (at == kSize) return nullptr;
  own(t, at);
  return &t->entries[at];
}

// The calling thread's entry, adopting the thread when it has none.
Entry *currentEntry() {
  Table *t = table();
  if (!t) return nullptr;
  if (Entry *e = ownEntry(t)) return e;
  if (tBusy) return nullptr;
  void *reclaimed = nullptr;
  {
    kiv::NumberedLock guard(kivLockThreads);
    if (!guard.held() || table() != t) return nullptr;
    if (t->used >= kSize) {
      uint32_t home = static_cast<uint32_t>(kiv::threadKey() % kSize);
      uint32_t i = 1;
      for (; i <= kSize; ++i) {
        uint32_t at = (home + i) % kSize;
        void *object = t->entries[at].thread.load(std::memory_order_acquire);
        if (object && !kivThreadHasNativeBlock(object)) break;
      }
      if (i > kSize) return nullptr;
      reclaimed = release(t, (home + i) % kSize);
    }
  }
  freeHandle(reclaimed);
  tBusy = true;
  kivThreadAdoptCurrent();
  tBusy = false;
  return ownEntry(t);
}

}  // namespace

int kivThreadTableCreate() {
  if (table()) return 0;
  void *memory = KivGlobalAlloc(KIV_SCOPE_PROCESS, sizeof(Table));
  if (!memory) {
    kivLogLine(KIV_LOG_ERROR, "The thread table could not be made: out of memory");
    return 1;
  }
  Table *t = new (memory) Table();
  uint32_t g = gGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
  if (g == 0) g = gGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
  t->generation = g;
  KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotThreadTable, reinterpret_cast<KivWord>(t));
  return 0;
}

void kivThreadTableFree() {
  Table *t = table();
  if (!t) return;
  {
    kiv::NumberedLock guard(kivLockThreads);
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotThreadTable, 0);
  }
  for (uint32_t i = 0; i < kSize; ++i) {
    Entry &e = t->entries[i];
    if (std::atomic<uint64_t> *cache = e.cache.exchange(nullptr, std::memory_order_relaxed))
      cache->store(0, std::memory_order_release);
    freeHandle(e.thread.exchange(nullptr, std::memory_order_acq_rel));
  }
  t->~Table();
  KivGlobalFree(KIV_SCOPE_PROCESS, t);
}

void *kivThreadTableFind() {
  Entry *e = ownEntry(table());
  return e ? e->thread.load(std::memory_order_acquire) : nullptr;
}

void *kivThreadTableCurrent() {
  Entry *e = currentEntry();
  return e ? e->thread.load(std::memory_order_acquire) : nullptr;
}

int kivThreadTableAdd(uint64_t key, void *copy) {
  void *old = nullptr;
  {
    kiv::NumberedLock guard(kivLockThreads);
    Table *t = guard.held() ? table() : nullptr;
    if (!t) {
      freeHandle(copy);
      return 0;
    }
    uint32_t at = search(t, key);
    if (at == kSize && t->used < kSize) {
      uint32_t home = static_cast<uint32_t>(key % kSize);
      for (uint32_t i = 0; i < kSize; ++i) {
        at = (home + i) % kSize;
        if (t->entries[at].key.load(std::memory_order_relaxed) == 0) break;
      }
      t->entries[at].key.store(key, std::memory_order_relaxed);
      ++t->used;
    }
    if (at == kSize || !copy) {
      if (!t->fullLogged) {
        t->fullLogged = true;
        kivLogLine(KIV_LOG_WARNING, "The thread table is full: a thread is left out");
      }
      freeHandle(copy);
      return 1;
    }
    old = t->entries[at].thread.exchange(copy, std::memory_order_acq_rel);
    if (key == kiv::threadKey()) own(t, at);
  }
  freeHandle(old);
  return 1;
}

void kivThreadTableRemove(uint64_t key) {
  void *old = nullptr;
  {
    kiv::NumberedLock guard(kivLockThreads);
    Table *t = guard.held() ? table() : nullptr;
    if (!t || key == 0) return;
    uint32_t at = search(t, key);
    if (at == kSize) return;
    old = release(t, at);
  }
  freeHandle(old);
}

// ---------------------------------------------------------------------------
// Thread data words (scope 3), reached from KivGlobals.cpp.

KivWord kivThreadWordGet(long n) {
  if (!validWord(n)) return 0;
  Entry *e = currentEntry();
  return e ? e->words[n].load(std::memory_order_acquire) : 0;
}

void kivThreadWordSet(long n, KivWord v, KivGlobalDestroyFunc f) {
  if (!validWord(n)) return;
  Entry *e = currentEntry();
  if (!e) {
    if (f) kivLogLine(KIV_LOG_WARNING, "index is -1 in get destory function");
    return;
  }
  e->destroy[n].store(f, std::memory_order_relaxed);
  e->words[n].store(v, std::memory_order_release);
}

KivGlobalDestroyFunc kivThreadWordDestructor(long n) {
  if (!validWord(n)) return nullptr;
  Entry *e = currentEntry();
  if (!e) {
    kivLogLine(KIV_LOG_WARNING, "index is -1 in get destory function");
    return nullptr;
  }
  return e->destroy[n].load(std::memory_order_relaxed);
}

void KivGlobalThreadExit() {
  Table *t = table();
  Entry *e = ownEntry(t);
  if (!e) return;
  tBusy = true;
  // A destroy function may set words again; a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    bool again = false;
    for (long i = 0; i < KIV_THREAD_WORDS; ++i) {
      KivGlobalDestroyFunc f = e->destroy[i].exchange(nullptr, std::memory_order_relaxed);
      if (!f) continue;
      KivWord v = e->words[i].exchange(0, std::memory_order_acq_rel);
      if (v) {
        f(v);
        again = true;
      }
    }
    if (!again) break;
  }
  kivThreadTableRemove(kiv::threadKey());
  tBusy = false;
}

struct KivThreadSlotIterator {
  long scope;
  long word;
  long index;  // -1 before the first step
};

KivThreadSlotIterator *KivThreadSlotIteratorNew(long scope, long n) {
  if (!validWord(n)) return nullptr;
  auto *it = static_cast<KivThreadSlotIterator *>(kivAlloc(sizeof(KivThreadSlotIterator)));
  if (!it) return nullptr;
  *it = KivThreadSlotIterator{scope, n, -1};
  return it;
}

void KivThreadSlotIteratorFree(KivThreadSlotIterator *it) { kivFree(it); }

int KivThreadSlotIteratorNext(KivThreadSlotIterator *it, KivWord *out) {
  if (!it || !out || it->scope != KIV_SCOPE_THREAD) return 0;
  kiv::NumberedLock guard(kivLockThreads);
  Table *t = guard.held() ? table() : nullptr;
  long i = it->index + 1;
  if (t)
    while (i < static_cast<long>(kSize) && !t->entries[i].thread.load(std::memory_order_relaxed))
      ++i;
  else
    i = kSize;
  it->index = i;
  if (i >= static_cast<long>(kSize)) return 0;
  *out = t->entries[i].words[it->word].load(std::memory_order_acquire);
  return 1;
}

void KivThreadSlotIteratorSet(KivThreadSlotIterator *it, KivWord v) {
  if (!it || it->scope != KIV_SCOPE_THREAD || it->index < 0) return;
  kiv::NumberedLock guard(kivLockThreads);
  Table *t = guard.held() ? table() : nullptr;
  if (t && it->index < static_cast<long>(kSize) &&
      t->entries[it->index].thread.load(std::memory_order_relaxed))
    t->entries[it->index].words[it->word].store(v, std::memory_order_release);
}
