// Lock semaphores on POSIX unnamed semaphores, and the pthread helpers.
#include "native/_KivThreadPosix.h"

#include <KivMemory.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "native/_KivThread.h"
#include "native/_KivThreadDeadlinePosix.h"

namespace {

// A smaller request is raised to this size, so asking for 8192 bytes still yields 262144.
constexpr size_t kStackFloor = 256 * 1024;

inline sem_t *semOf(KivSemHandle h) { return reinterpret_cast<sem_t *>(h); }

}  // namespace

// The deadline is absolute, so a wait restarted after a signal reuses it unchanged. It must be
// passed to a wait that measures on the same clock.
timespec kivThreadDeadline(clockid_t clock, long ms) {
  timespec t;
  clock_gettime(clock, &t);
  t.tv_sec += static_cast<time_t>(ms / 1000);
  t.tv_nsec += (ms % 1000) * 1000000L;
  // Both parts are below one second for ms of 0 or more, so a single carry is enough: 1500 ms
  // added at 0.7 s gives 1 s and 1,200,000,000 ns, which becomes 2 s and 200,000,000 ns.
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

int kivThreadStartDetached(void *(*fn)(void *), void *arg, size_t stackSize) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // A sysconf failure of -1 turns into a huge size_t and also lands on the 4096 fallback.
  if (page == 0 || page > (1u << 24)) page = 4096;
  size_t size = stackSize < kStackFloor ? kStackFloor : stackSize;
  // Keeps the rounding below from wrapping. With 4096-byte pages, 262145 becomes 266240.
  if (size > SIZE_MAX - page) return EINVAL;
  size = (size + page - 1) / page * page;
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) return rc;
  rc = pthread_attr_setstacksize(&attr, size);
  // Nobody joins the thread: its resources go back to the system when it ends, and its id is
  // dropped here.
  if (rc == 0) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, fn, arg);
  pthread_attr_destroy(&attr);
  return rc;
}

void kivThreadSetOsName(char const *name) {
  if (!name || !*name) return;
  char shortName[16];
  // strncpy writes no terminator when the name fills all 15 places, so the next line sets it.
  // Linux refuses names longer than 15 characters.
  std::strncpy(shortName, name, 15);
  shortName[15] = 0;
  pthread_setname_np(pthread_self(), shortName);
}

long kivLocalSemCreate(KivSemHandle *h) {
  if (!h) return KIV_ERR_NULL_ARGUMENT;
  *h = 0;
  void *block = kivAlloc(sizeof(sem_t));
  if (!block) return KIV_ERR_LOCK_FAILED;
  sem_t *s = static_cast<sem_t *>(block);
  // Count 1 means unlocked: the first wait takes it and the next one blocks until a release.
  if (sem_init(s, 0, 1) != 0) {
    kivFree(block);
    return KIV_ERR_LOCK_FAILED;
  }
  *h = reinterpret_cast<KivSemHandle>(s);
  return KIV_NATIVE_OK;
}

long kivLocalSemClose(KivSemHandle *h) {
  if (!h || !*h) return KIV_ERR_NULL_ARGUMENT;
  // The variable is cleared before the semaphore goes, so a second close through it answers
  // KIV_ERR_NULL_ARGUMENT. No thread may still be waiting on it.
  sem_t *s = semOf(*h);
  *h = 0;
  sem_destroy(s);
  kivFree(s);
  return KIV_NATIVE_OK;
}

long kivLocalSemWait(KivSemHandle *h, long ms) {
  if (!h || !*h) return KIV_ERR_NULL_ARGUMENT;
  sem_t *s = semOf(*h);
  int rc;
  if (ms < 0) {
    while ((rc = sem_wait(s)) != 0 && errno == EINTR) {
    }
  } else if (ms == 0) {
    while ((rc = sem_trywait(s)) != 0 && errno == EINTR) {
    }
  } else {
#if defined(KIV_TSAN)
    // The thread sanitizer knows sem_timedwait only.
    timespec deadline = kivThreadDeadline(CLOCK_REALTIME, ms);
    while ((rc = sem_timedwait(s, &deadline)) != 0 && errno == EINTR) {
    }
#else
    // An absolute deadline: a retry after a signal waits only the time left.
    timespec deadline = kivThreadDeadline(CLOCK_MONOTONIC, ms);
    // The monotonic clock keeps a change of the system time from stretching or shortening the
    // wait.
    while ((rc = sem_clockwait(s, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
#endif
  }
  return rc == 0 ? KIV_NATIVE_OK : KIV_ERR_SEM_WAIT;
}

long kivLocalSemRelease(KivSemHandle *h) {
  if (!h || !*h) return KIV_ERR_NULL_ARGUMENT;
  return sem_post(semOf(*h)) == 0 ? KIV_NATIVE_OK : KIV_ERR_LOCK_FAILED;
}

long kivProcessSemInit(KivSemHandle *sem, int flag) {
  long code = kivLocalSemCreate(sem);
  if (code != KIV_NATIVE_OK) return code;
  // The try succeeds at once, as the new semaphore has count 1 and no other thread has been given
  // it yet.
  if (flag == 0) kivLocalSemWait(sem, 0);
  return KIV_NATIVE_OK;
}
