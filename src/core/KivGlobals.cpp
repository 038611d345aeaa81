// The process-global tables: numbered locks, process slots and the keyed
// table, built by the first KivGlobalsInit and torn down by the last
// KivGlobalsDestroy, both inside the attach semaphore.
#include "core/KivGlobals.h"

#include <atomic>

#include "core/KivAttach.h"
#include "core/KivLogSink.h"
#include "core/KivRecordToken.h"
#include "core/KivRecursiveLock.h"
#include "core/KivSlots.h"
#include "memory/KivAlloc.h"

namespace {

// Doubles as the mark that the tables exist: init and destroy test this pointer alone.
std::atomic<KivRecursiveLock *> gLocks{nullptr};
std::atomic<std::atomic<KivWord> *> gSlots{nullptr};
std::atomic<KivGlobalBucket *> gBuckets{nullptr};
// Keeps the full-table line to one per build of the tables; KivGlobalsInit resets it.
std::atomic<bool> gFullLogged{false};

inline bool processScope(long scope) { return scope == KIV_SCOPE_PROCESS; }
inline bool validLock(long n) { return n >= 0 && n < KIV_GLOBAL_LOCKS; }
inline bool validSlot(long n) { return n >= 0 && n < KIV_GLOBAL_SLOTS; }

// Null while the tables do not exist as well as for a number out of range, so KivGlobalLock
// answers 0 in both cases.
KivRecursiveLock *lockAt(long n) {
  KivRecursiveLock *locks = gLocks.load(std::memory_order_acquire);
  return locks && validLock(n) ? &locks[n] : nullptr;
}

void freeTables(KivRecursiveLock *locks, std::atomic<KivWord> *slots, KivGlobalBucket *buckets) {
  kivCountingFree(locks);
  kivCountingFree(slots);
  kivCountingFree(buckets);
}

}  // namespace

// Thread data lives in KivGlobalsThread.cpp.
KivWord kivThreadWordGet(long n);
void kivThreadWordSet(long n, KivWord v, KivGlobalDestroyFunc f);
KivGlobalDestroyFunc kivThreadWordDestructor(long n);

namespace {

// Takes the attach semaphore; null (and the line logged) without one.
KivSemHandle *enterAttach(char const *withoutLine) {
  KivSemHandle *sem = kivAttachSemaphore();
  if (!sem) {
    kivLogLine(0, withoutLine);
    return nullptr;
  }
  kivLocalSemWait(sem, -1);
  return sem;
}

}  // namespace

// The semaphore guards the build because the numbered locks are themselves part of what is built.
// A later call finds gLocks set and only raises the use count.
void KivGlobalsInit() {
  KivSemHandle *sem =
      enterAttach("KivGlobalsInit: no attach semaphore, the process tables are not built");
  if (!sem) return;
  if (!gLocks.load(std::memory_order_acquire)) {
    // No constructor runs on these blocks: all-zero bytes have to remain a valid, free
    // KivRecursiveLock, and likewise an empty slot and an empty bucket.
    auto *locks = static_cast<KivRecursiveLock *>(
        kivCountingCalloc(KIV_GLOBAL_LOCKS, sizeof(KivRecursiveLock)));
    auto *slots = static_cast<std::atomic<KivWord> *>(
        kivCountingCalloc(KIV_GLOBAL_SLOTS, sizeof(std::atomic<KivWord>)));
    auto *buckets = static_cast<KivGlobalBucket *>(
        kivCountingCalloc(KIV_GLOBAL_BUCKETS, sizeof(KivGlobalBucket)));
    // All three tables or none: nothing has been published yet, so a partial build can be given
    // back here.
    if (!locks || !slots || !buckets) {
      freeTables(locks, slots, buckets);
      kivLocalSemRelease(sem);
      kivLogLine(0, "KivGlobalsInit: out of memory, the process tables are not built");
      return;
    }
    gFullLogged.store(false, std::memory_order_relaxed);
    gSlots.store(slots, std::memory_order_release);
    gBuckets.store(buckets, std::memory_order_release);
    // Published last: a thread that sees the locks through an acquire load also sees the slots and
    // buckets stored before.
    gLocks.store(locks, std::memory_order_release);
  }
  // The use count is kept inside the attach semaphore as well, so that a
  // concurrent last destroy cannot free the tables under it.
  {
    kiv::NumberedLock uses(kivLockUses);
    // New tables hold 0 in this slot, so the first init writes the magic and a count of 1; a
    // second one finds the magic and makes it 2.
    if (KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotTablesMagic) == KIV_GLOBALS_MAGIC) {
      KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotTablesUses,
                   KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotTablesUses) + 1);
    } else {
      KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotTablesMagic, KIV_GLOBALS_MAGIC);
      KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotTablesUses, 1);
    }
  }
  kivLocalSemRelease(sem);
}

void KivGlobalsDestroy() {
  KivSemHandle *sem = enterAttach("KivGlobalsDestroy: no attach semaphore, nothing to destroy");
  if (!sem) return;
  KivRecursiveLock *locks = gLocks.load(std::memory_order_acquire);
  if (!locks) {
    kivLocalSemRelease(sem);
    kivLogLine(1, "KivGlobalsDestroy without a matching KivGlobalsInit: ignored");
    return;
  }
  // Taken through the pointer, not by number: the last destroy clears gLocks before the release,
  // and KivGlobalUnlock would then no longer find this lock.
  locks[kivLockUses].acquire();
  KivWord uses = KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotTablesUses);
  if (KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotTablesMagic) != KIV_GLOBALS_MAGIC || uses == 0) {
    locks[kivLockUses].release();
    kivLocalSemRelease(sem);
    kivLogLine(1, "KivGlobalsDestroy without a matching KivGlobalsInit: ignored");
    return;
  }
  KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotTablesUses, uses - 1);
  // uses is the count before this call, so 1 means that no other user is left.
  bool last = uses == 1;
  // Read before the pointers are cleared below, since freeTables still needs them.
  std::atomic<KivWord> *slots = gSlots.load(std::memory_order_acquire);
  KivGlobalBucket *buckets = gBuckets.load(std::memory_order_acquire);
  if (last) {
    // From here on no call reaches the tables.
    gLocks.store(nullptr, std::memory_order_release);
    gSlots.store(nullptr, std::memory_order_release);
    gBuckets.store(nullptr, std::memory_order_release);
  }
  locks[kivLockUses].release();
  if (last) {
    // Only after the release above, because the lock lies inside the block being freed.
    freeTables(locks, slots, buckets);
    // Tokens issued while the library ran stop resolving.
    kivTokenTableClear();
  }
  kivLocalSemRelease(sem);
}

// Answers 1 when the caller may go on. Thread scope does so without locking, and KivGlobalUnlock
// ignores that scope to match.
int KivGlobalLock(long scope, long n) {
  if (scope == KIV_SCOPE_THREAD) return 1;
  if (!processScope(scope)) return 0;
  KivRecursiveLock *lock = lockAt(n);
  if (!lock) return 0;
  lock->acquire();
  return 1;
}

void KivGlobalUnlock(long scope, long n) {
  if (!processScope(scope)) return;
  if (KivRecursiveLock *lock = lockAt(n)) lock->release();
}

// A 0 can mean an empty slot, a number out of range or tables that do not exist; the caller cannot
// tell these apart.
KivWord KivGlobalGet(long scope, long n) {
  if (scope == KIV_SCOPE_THREAD) return kivThreadWordGet(n);
  if (!processScope(scope) || !validSlot(n)) return 0;
  std::atomic<KivWord> *slots = gSlots.load(std::memory_order_acquire);
  return slots ? slots[n].load(std::memory_order_acquire) : 0;
}

void KivGlobalSet(long scope, long n, KivWord v) {
  KivGlobalSetWithDestructor(scope, n, v, nullptr);
}

// Only thread scope keeps f. A process slot drops it, which is why KivGlobalGetDestructor answers
// null there.
void KivGlobalSetWithDestructor(long scope, long n, KivWord v, KivGlobalDestroyFunc f) {
  if (scope == KIV_SCOPE_THREAD) {
    kivThreadWordSet(n, v, f);
    return;
  }
  if (!processScope(scope) || !validSlot(n)) return;
  std::atomic<KivWord> *slots = gSlots.load(std::memory_order_acquire);
  // Pairs with the acquire load in KivGlobalGet, so a reader that gets a pointer from a slot also
  // sees what was written behind it before.
  if (slots) slots[n].store(v, std::memory_order_release);
}

KivGlobalDestroyFunc KivGlobalGetDestructor(long scope, long n) {
  return scope == KIV_SCOPE_THREAD ? kivThreadWordDestructor(n) : nullptr;
}

void *KivGlobalAlloc(long scope, long size) {
  // A negative size is refused before the cast, which would turn -1 into the largest size_t.
  if (!processScope(scope) || size < 0) return nullptr;
  return kivCountingMalloc(static_cast<size_t>(size));
}

void KivGlobalFree(long scope, void *block) {
  if (processScope(scope)) kivCountingFree(block);
}

// Key 0 marks a free bucket and so cannot be looked up. With create, the result may be a free
// bucket whose key is still 0: the caller fills it in, under the same hold of kivLockKeyed as the
// search.
KivGlobalBucket *KivGlobalDataFind(long scope, uint32_t key, int create) {
  if (!processScope(scope) || key == 0) return nullptr;
  KivGlobalBucket *buckets = gBuckets.load(std::memory_order_acquire);
  if (!buckets) return nullptr;
  uint32_t home = key % KIV_GLOBAL_BUCKETS;
  KivGlobalBucket *firstFree = nullptr;
  // The home bucket, then the following ones with one wrap to bucket 0. A
  // key may lie past a bucket that was emptied after it was placed.
  for (uint32_t i = 0; i < KIV_GLOBAL_BUCKETS; ++i) {
    KivGlobalBucket *b = &buckets[(home + i) % KIV_GLOBAL_BUCKETS];
    if (b->key == key) return b;
    // Remembered, not returned at once, as the key may still follow. Looking for an absent key
    // therefore visits every bucket.
    if (b->key == 0 && !firstFree) firstFree = b;
  }
  if (!create) return nullptr;
  if (!firstFree && !gFullLogged.exchange(true, std::memory_order_relaxed))
    kivLogLine(1, "The keyed process table is full: new keys are ignored");
  return firstFree;
}

KivWord KivGlobalDataGet(long scope, uint32_t key, long which) {
  if (!processScope(scope) || (which != 1 && which != 2)) return 0;
  kiv::NumberedLock keyed(kivLockKeyed);
  if (!keyed.held()) return 0;
  KivGlobalBucket *b = KivGlobalDataFind(scope, key, 0);
  return b == nullptr ? 0 : which == 1 ? b->systemValue : b->userValue;
}

void KivGlobalDataSet(long scope, uint32_t key, long which, KivWord v) {
  if (!processScope(scope) || (which != 1 && which != 2)) return;
  kiv::NumberedLock keyed(kivLockKeyed);
  if (!keyed.held()) return;
  // Only one of the two values is written, so a free bucket must hold 0 in both; the zeroed build
  // and the reset below see to that.
  if (KivGlobalBucket *b = KivGlobalDataFind(scope, key, 1)) {
    (which == 1 ? b->systemValue : b->userValue) = v;
    // Two zero values give the bucket back. With system value 5 and user value 0, setting the
    // system value to 0 frees it, and storing 0 under a new key claims nothing.
    if (b->systemValue == 0 && b->userValue == 0)
      *b = KivGlobalBucket{0, 0, 0};
    else
      b->key = key;
  }
}

// Answers the new use count, 1 for the first user, or 0 when the lock could not be taken. With
// holdLock and a count other than 0 the lock is still held on return, so the caller can finish its
// set-up before others get in, and must unlock it.
long KivStartupRecordInit(KivStartupRecord const &record, bool holdLock) {
  if (!KivGlobalLock(KIV_SCOPE_PROCESS, record.lock)) return 0;
  long count;
  // Without the magic, whatever the count slot holds is ignored. The last destroy leaves the magic
  // in place, so a later init computes 0 + 1 and again reports a first use.
  if (KivGlobalGet(KIV_SCOPE_PROCESS, record.magicSlot) != record.magic) {
    KivGlobalSet(KIV_SCOPE_PROCESS, record.magicSlot, record.magic);
    count = 1;
  } else {
    count = static_cast<long>(KivGlobalGet(KIV_SCOPE_PROCESS, record.countSlot)) + 1;
  }
  KivGlobalSet(KIV_SCOPE_PROCESS, record.countSlot, static_cast<KivWord>(count));
  if (!holdLock) KivGlobalUnlock(KIV_SCOPE_PROCESS, record.lock);
  return count;
}

// Answers the uses left, 0 for the last one. After -1 the lock is not held, whatever holdLock
// says; otherwise holdLock leaves the unlocking to the caller.
long KivStartupRecordDestroy(KivStartupRecord const &record, bool holdLock) {
  char const *name = record.name ? record.name : "(static class)";
  if (!KivGlobalLock(KIV_SCOPE_PROCESS, record.lock)) {
    kivLogf(1, "%s: destroy without the process tables: ignored", name);
    return -1;
  }
  long count = static_cast<long>(KivGlobalGet(KIV_SCOPE_PROCESS, record.countSlot));
  // The magic outlives the last destroy, so it takes the count test to refuse one destroy too
  // many, which finds 0 here.
  if (KivGlobalGet(KIV_SCOPE_PROCESS, record.magicSlot) != record.magic || count <= 0) {
    KivGlobalUnlock(KIV_SCOPE_PROCESS, record.lock);
    kivLogf(1, "%s: destroy without a matching init: ignored", name);
    return -1;
  }
  --count;
  KivGlobalSet(KIV_SCOPE_PROCESS, record.countSlot, static_cast<KivWord>(count));
  if (!holdLock) KivGlobalUnlock(KIV_SCOPE_PROCESS, record.lock);
  return count;
}
