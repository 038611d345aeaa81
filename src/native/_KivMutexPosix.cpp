// Named mutexes: a robust, recursive, process-shared pthread mutex in a
// shared-memory segment. Its creator marks the segment ready after
// initialising the mutex; openers wait up to 100 ms for that mark.
#include <KivMemory.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "native/_KivIODelay.h"
#include "native/_KivNamedMemorySegment.h"
#include "native/_KivThread.h"
#include "native/_KivThreadDeadlinePosix.h"

namespace {

constexpr uint32_t kReady = 0x52454459;  // set once the mutex is initialised

struct MutexSegment {
  pthread_mutex_t mutex;
  std::atomic<uint32_t> ready;
};

struct MutexRecord {
  bool shared;
  KivSegment segment;
  pthread_mutex_t local;
  pthread_mutex_t *mutex() {
    return shared ? &static_cast<MutexSegment *>(segment.view)->mutex : &local;
  }
};

inline MutexRecord *recordOf(KivMutexHandle h) { return reinterpret_cast<MutexRecord *>(h); }

bool initMutex(pthread_mutex_t *m, bool shared) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            (!shared || pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0) &&
            pthread_mutex_init(m, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return ok;
}

// Takes the mutex; an owner that died holding it leaves it to us.
int lockMutex(pthread_mutex_t *m, long ms) {
  int rc;
  if (ms < 0) {
    rc = pthread_mutex_lock(m);
  } else if (ms == 0) {
    rc = pthread_mutex_trylock(m);
    if (rc == EBUSY) rc = ETIMEDOUT;
  } else {
#if defined(KIV_TSAN)
    timespec deadline = kivThreadDeadline(CLOCK_REALTIME, ms);
    rc = pthread_mutex_timedlock(m, &deadline);
#else
    timespec deadline = kivThreadDeadline(CLOCK_MONOTONIC, ms);
    rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
#endif
  }
  if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(m);
  return rc;
}

MutexRecord *newRecord() {
  void *block = kivAlloc(sizeof(MutexRecord));
  return block ? new (block) MutexRecord() : nullptr;
}

void freeRecord(MutexRecord *r) {
  r->~MutexRecord();
  kivFree(r);
}

void numberName(char const *prefix, uint32_t number, char *out, size_t size) {
  std::snprintf(out, size, "/%s%08" PRIX32, prefix, number);
}

long createShared(char const *segmentName, int initiallyFree, KivMutexHandle *out) {
  MutexRecord *r = newRecord();
  if (!r) return KIV_ERR_MUTEX_CREATE;
  r->shared = true;
  KivSegmentResult res = kivSegmentCreate(segmentName, sizeof(MutexSegment), &r->segment);
  if (res != KIV_SEGMENT_OK) {
    freeRecord(r);
    return res == KIV_SEGMENT_EXISTS ? KIV_ERR_MUTEX_EXISTS : KIV_ERR_MUTEX_CREATE;
  }
  auto *seg = static_cast<MutexSegment *>(r->segment.view);
  if (!initMutex(&seg->mutex, true) || (!initiallyFree && lockMutex(&seg->mutex, -1) != 0)) {
    kivSegmentClose(&r->segment);
    freeRecord(r);
    return KIV_ERR_MUTEX_CREATE;
  }
  seg->ready.store(kReady, std::memory_order_release);
  *out = reinterpret_cast<KivMutexHandle>(r);
  return KIV_NATIVE_OK;
}

long openShared(char const *segmentName, KivMutexHandle *out) {
  MutexRecord *r = newRecord();
  if (!r) return KIV_ERR_MUTEX_OPEN;
  r->shared = true;
  if (kivSegmentOpen(segmentName, &r->segment) != KIV_SEGMENT_OK ||
      r->segment.size < sizeof(MutexSegment)) {
    if (r->segment.fd >= 0) kivSegmentClose(&r->segment);
    freeRecord(r);
    return KIV_ERR_MUTEX_OPEN;
  }
  auto *seg = static_cast<MutexSegment *>(r->segment.view);
  for (int waited = 0; seg->ready.load(std::memory_order_acquire) != kReady; ++waited) {
    if (waited >= 100) {
      kivSegmentClose(&r->segment);
      freeRecord(r);
      return KIV_ERR_MUTEX_OPEN;
    }
    _KivIODelay(1);
  }
  *out = reinterpret_cast<KivMutexHandle>(r);
  return KIV_NATIVE_OK;
}

}  // namespace

long kivMutexCreate(uint32_t number, int initiallyFree, KivMutexHandle *out) {
  if (!out) return KIV_ERR_NULL_ARGUMENT;
  *out = 0;
  if (number == 0) {
    MutexRecord *r = newRecord();
    if (!r) return KIV_ERR_MUTEX_CREATE;
    r->shared = false;
    r->segment.fd = -1;
    if (!initMutex(&r->local, false) || (!initiallyFree && lockMutex(&r->local, -1) != 0)) {
      freeRecord(r);
      return KIV_ERR_MUTEX_CREATE;
    }
    *out = reinterpret_cast<KivMutexHandle>(r);
    return KIV_NATIVE_OK;
  }
  char name[64];
  numberName("TQV_MUTEX_", number, name, sizeof name);
  return createShared(name, initiallyFree, out);
}

long kivMutexOpen(uint32_t number, KivMutexHandle *out) {
  if (!out) return KIV_ERR_NULL_ARGUMENT;
  *out = 0;
  if (number == 0) return KIV_ERR_MUTEX_NO_NUMBER;
  char name[64];
  numberName("TQV_MUTEX_", number, name, sizeof name);
  return openShared(name, out);
}

long kivMutexCreateNamed(char const *name, int initiallyFree, KivMutexHandle *out) {
  if (!out) return KIV_ERR_NULL_ARGUMENT;
  *out = 0;
  char segmentName[KIV_SEGMENT_NAME_MAX + 1];
  if (kivSegmentName(name, segmentName) != KIV_SEGMENT_OK) return KIV_ERR_MUTEX_CREATE;
  return createShared(segmentName, initiallyFree, out);
}

long kivMutexOpenNamed(char const *name, KivMutexHandle *out) {
  if (!out) return KIV_ERR_NULL_ARGUMENT;
  *out = 0;
  char segmentName[KIV_SEGMENT_NAME_MAX + 1];
  if (kivSegmentName(name, segmentName) != KIV_SEGMENT_OK) return KIV_ERR_MUTEX_OPEN;
  return openShared(segmentName, out);
}

long kivMutexClose(KivMutexHandle *h) {
  if (!h) return KIV_ERR_NULL_ARGUMENT;
  MutexRecord *r = recordOf(*h);
  *h = 0;
  if (!r) return KIV_ERR_MUTEX_CLOSE;
  bool ok = true;
  if (r->shared)
    ok = kivSegmentClose(&r->segment) == KIV_SEGMENT_OK;
  else
    ok = pthread_mutex_destroy(&r->local) == 0;
  freeRecord(r);
  return ok ? KIV_NATIVE_OK : KIV_ERR_MUTEX_CLOSE;
}

long kivMutexWait(KivMutexHandle *h, long ms) {
  if (!h || !*h) return KIV_ERR_NULL_ARGUMENT;
  int rc = lockMutex(recordOf(*h)->mutex(), ms);
  if (rc == 0) return KIV_NATIVE_OK;
  return rc == ETIMEDOUT ? KIV_ERR_MUTEX_TIMEOUT : KIV_ERR_LOCK_FAILED;
}

long kivMutexRelease(KivMutexHandle *h) {
  if (!h || !*h) return KIV_ERR_NULL_ARGUMENT;
  return pthread_mutex_unlock(recordOf(*h)->mutex()) == 0 ? KIV_NATIVE_OK : KIV_ERR_LOCK_FAILED;
}
