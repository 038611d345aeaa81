// The process-global tables: 29 numbered recursive locks, 70 process slots,
// nine data words per thread and a keyed table of 101 buckets.
//
// Every access names a scope: 2 the process, 3 the calling thread; any other
// scope, and lock numbers outside 0-28, slots outside 0-69 or thread words
// outside 0-8, reach nothing (reads answer 0, writes do nothing, locking
// answers 0). The tables exist from the first KivGlobalsInit of the process
// to the matching last KivGlobalsDestroy; without them process locking
// answers 0, reads answer 0 and writes do nothing.
#ifndef KIV_CORE_KIVGLOBALS_H
#define KIV_CORE_KIVGLOBALS_H

#include <KivAPI.h>

#include <cstdint>

// A process slot, thread data word or keyed value: pointer-sized.
typedef uintptr_t KivWord;
// Destroy function of a thread data word: called with the word's value when
// the thread exits while the word is non-zero.
typedef void (*KivGlobalDestroyFunc)(KivWord value);

#define KIV_SCOPE_PROCESS 2L
#define KIV_SCOPE_THREAD 3L

#define KIV_GLOBAL_LOCKS 29
#define KIV_GLOBAL_SLOTS 70
#define KIV_THREAD_WORDS 9
#define KIV_GLOBAL_BUCKETS 101
#define KIV_GLOBALS_MAGIC 0x5F98AB38u

// Builds the tables once per process and counts one use (slots
// kivSlotTablesMagic and kivSlotTablesUses, under kivLockUses).
KIV_INTERNAL void KivGlobalsInit();
// Counts one use less; the last use tears the tables down. An unmatched call
// logs a line and does nothing.
KIV_INTERNAL void KivGlobalsDestroy();

// Scope 2: acquires lock n and answers 1 (0 without tables or for a bad n);
// scope 3: answers 1 and does nothing; other scopes 0.
KIV_INTERNAL int KivGlobalLock(long scope, long n);
// Scope 2: releases lock n when the caller holds it.
KIV_INTERNAL void KivGlobalUnlock(long scope, long n);

KIV_INTERNAL KivWord KivGlobalGet(long scope, long n);
KIV_INTERNAL void KivGlobalSet(long scope, long n, KivWord v);
// Scope 3 also records f as the destroy function of word n.
KIV_INTERNAL void KivGlobalSetWithDestructor(long scope, long n, KivWord v, KivGlobalDestroyFunc f);
KIV_INTERNAL KivGlobalDestroyFunc KivGlobalGetDestructor(long scope, long n);

// Scope 2 only: allocation and free through the counting routines; other
// scopes answer null and free nothing.
KIV_INTERNAL void *KivGlobalAlloc(long scope, long size);
KIV_INTERNAL void KivGlobalFree(long scope, void *block);

// The keyed table (scope 2 only; guarded by kivLockKeyed). Key 0 is no key.
// which: 1 the system value, 2 the user value.
struct KivGlobalBucket {
  uint32_t key;
  KivWord systemValue;
  KivWord userValue;
};
// The bucket of key (with create: a free bucket for it); null when none.
// The pointer is valid only while the caller holds kivLockKeyed.
KIV_INTERNAL KivGlobalBucket *KivGlobalDataFind(long scope, uint32_t key, int create);
KIV_INTERNAL KivWord KivGlobalDataGet(long scope, uint32_t key, long which);
// Both values 0 empty the bucket; a full table ignores new keys.
KIV_INTERNAL void KivGlobalDataSet(long scope, uint32_t key, long which, KivWord v);

// Walks data word n of every thread that has thread data (scope 3 only).
struct KivThreadSlotIterator;
// Null for a bad word number or when memory runs out.
KIV_INTERNAL KivThreadSlotIterator *KivThreadSlotIteratorNew(long scope, long n);
KIV_INTERNAL void KivThreadSlotIteratorFree(KivThreadSlotIterator *it);
// Moves to the next thread; writes its word (0 included) and answers 1, or
// answers 0 past the last thread.
KIV_INTERNAL int KivThreadSlotIteratorNext(KivThreadSlotIterator *it, KivWord *out);
// Writes v into the word of the thread at the current position, when it is
// still there.
KIV_INTERNAL void KivThreadSlotIteratorSet(KivThreadSlotIterator *it, KivWord v);

// Start-up record of a static class: its lock, its magic and count slots and
// its magic word, with the class name for log lines.
struct KivStartupRecord {
  long lock;
  long magicSlot;
  long countSlot;
  uint32_t magic;
  char const *name;
};
// Counts one init under the record's lock: answers the new count (1: this
// call builds the class's state), or 0 when nothing could be counted (no
// tables). With holdLock the lock stays held on a non-zero answer; release it
// with KivGlobalUnlock(KIV_SCOPE_PROCESS, record.lock).
KIV_INTERNAL long KivStartupRecordInit(KivStartupRecord const &record, bool holdLock = false);
// Counts one destroy: answers the new count (0: this call tears down), or -1
// when there was nothing to count down (logged, nothing changed; the lock is
// not held then). The magic word stays.
KIV_INTERNAL long KivStartupRecordDestroy(KivStartupRecord const &record, bool holdLock = false);

// Empties the calling thread's data words, running their destroy functions
// (as at thread exit). For threads that leave the library early.
KIV_INTERNAL void KivGlobalThreadExit();

#endif
