// Thread data: nine words per thread, each with a destroy function, made on
// a thread's first use and kept in a registry that the thread-slot iterator
// walks. When a thread exits, its record leaves the registry and the destroy
// function of each non-zero word runs with the word.
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivSlots.h"
#include "memory/KivAlloc.h"

namespace {


struct ThreadRecord {
  std::atomic<KivWord> words[KIV_THREAD_WORDS];
  std::atomic<KivGlobalDestroyFunc> destroy[KIV_THREAD_WORDS];
  size_t index;
};

struct Registry {
  std::mutex mutex;
  std::vector<ThreadRecord *> entries;  // null: a free entry
};

Registry &registry() {
  // Lives for the process: threads may exit after the library's statics.
  static Registry *r = new Registry();
  return *r;
}

thread_local ThreadRecord *tRecord = nullptr;

struct ExitGuard {
  ~ExitGuard() { KivGlobalThreadExit(); }
};

inline bool validWord(long n) { return n >= 0 && n < KIV_THREAD_WORDS; }

ThreadRecord *currentRecord() {
  if (tRecord) return tRecord;
  static thread_local ExitGuard guard;
  (void)guard;
  auto *r = new (std::nothrow) ThreadRecord();
  if (!r) return nullptr;
  for (long i = 0; i < KIV_THREAD_WORDS; ++i) {
    r->words[i].store(0, std::memory_order_relaxed);
    r->destroy[i].store(nullptr, std::memory_order_relaxed);
  }
  bool added = true;
  {
    kiv::NumberedLock threads(kivLockThreads);
    Registry &reg = registry();
    std::lock_guard<std::mutex> g(reg.mutex);
    size_t i = 0;
    while (i < reg.entries.size() && reg.entries[i]) ++i;
    if (i == reg.entries.size()) {
      try {
        reg.entries.push_back(r);
      } catch (...) {
        added = false;
      }
    } else {
      reg.entries[i] = r;
    }
    if (added) r->index = i;
  }
  if (!added) {
    delete r;
    return nullptr;
  }
  tRecord = r;
  return r;
}

}  // namespace

struct KivThreadSlotIterator {
  long scope;
  long word;
  long index;  // -1 before the first step
};

KivWord kivThreadWordGet(long n) {
  if (!validWord(n)) return 0;
  ThreadRecord *r = currentRecord();
  return r ? r->words[n].load(std::memory_order_acquire) : 0;
}

void kivThreadWordSet(long n, KivWord v, KivGlobalDestroyFunc f) {
  if (!validWord(n)) return;
  ThreadRecord *r = currentRecord();
  if (!r) return;
  r->destroy[n].store(f, std::memory_order_relaxed);
  r->words[n].store(v, std::memory_order_release);
}

KivGlobalDestroyFunc kivThreadWordDestructor(long n) {
  if (!validWord(n)) return nullptr;
  ThreadRecord *r = currentRecord();
  return r ? r->destroy[n].load(std::memory_order_relaxed) : nullptr;
}

void KivGlobalThreadExit() {
  // A destroy function may use thread data again; a few rounds settle it.
  for (int round = 0; round < 4 && tRecord; ++round) {
    ThreadRecord *r = tRecord;
    {
      kiv::NumberedLock threads(kivLockThreads);
      Registry &reg = registry();
      std::lock_guard<std::mutex> g(reg.mutex);
      reg.entries[r->index] = nullptr;
    }
    tRecord = nullptr;
    for (long i = 0; i < KIV_THREAD_WORDS; ++i) {
      KivWord v = r->words[i].load(std::memory_order_acquire);
      KivGlobalDestroyFunc f = r->destroy[i].load(std::memory_order_relaxed);
      if (v && f) f(v);
    }
    delete r;
  }
}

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
  Registry &reg = registry();
  std::lock_guard<std::mutex> g(reg.mutex);
  long size = static_cast<long>(reg.entries.size());
  long i = it->index + 1;
  while (i < size && !reg.entries[i]) ++i;
  it->index = i < size ? i : size;
  if (i >= size) return 0;
  *out = reg.entries[i]->words[it->word].load(std::memory_order_acquire);
  return 1;
}

void KivThreadSlotIteratorSet(KivThreadSlotIterator *it, KivWord v) {
  if (!it || it->scope != KIV_SCOPE_THREAD || it->index < 0) return;
  Registry &reg = registry();
  std::lock_guard<std::mutex> g(reg.mutex);
  if (it->index < static_cast<long>(reg.entries.size()) && reg.entries[it->index])
    reg.entries[it->index]->words[it->word].store(v, std::memory_order_release);
}
