// The segment layer on shm_open, flock and mmap.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "native/_KivIODelay.h"
#include "native/_KivNamedMemorySegment.h"

namespace {

constexpr int kReadyWaitMs = 100;

bool lockShared(int fd) {
  while (flock(fd, LOCK_SH) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool sameFile(int fd, int other) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// true when the name still names the file open on fd.
bool sameFile(char const *name, int fd) {
  int other = shm_open(name, O_RDONLY | O_CLOEXEC, 0);
  if (other < 0) return false;
  bool same = sameFile(fd, other);
  close(other);
  return same;
}

off_t sizeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : 0;
}

// The open segments of this process, re-opened across fork.
pthread_mutex_t gListLock = PTHREAD_MUTEX_INITIALIZER;
KivSegment *gList = nullptr;
pthread_once_t gForkHooks = PTHREAD_ONCE_INIT;

// Before fork: a second descriptor per segment, locked LOCK_SH now, so that
// the child's use is held from the start whatever the parent does next.
void beforeFork() {
  pthread_mutex_lock(&gListLock);
  for (KivSegment *s = gList; s; s = s->next) {
    int fd = shm_open(s->name, O_RDWR | O_CLOEXEC, 0);
    if (fd >= 0 && (!sameFile(s->fd, fd) || flock(fd, LOCK_SH | LOCK_NB) != 0)) {
      close(fd);
      fd = -1;
    }
    s->spare = fd;
  }
}

void afterForkInParent() {
  for (KivSegment *s = gList; s; s = s->next) {
    if (s->spare >= 0) close(s->spare);
    s->spare = -1;
  }
  pthread_mutex_unlock(&gListLock);
}

// The child keeps the second descriptor; the inherited one is the parent's.
void afterForkInChild() {
  for (KivSegment *s = gList; s; s = s->next) {
    s->ownLock = s->spare >= 0;
    if (s->spare >= 0) {
      close(s->fd);
      s->fd = s->spare;
    }
    s->spare = -1;
  }
  pthread_mutex_unlock(&gListLock);
}

void installForkHooks() { pthread_atfork(beforeFork, afterForkInParent, afterForkInChild); }

// Lists a segment just opened with its own use lock on fd.
void enlist(KivSegment *s) {
  pthread_once(&gForkHooks, installForkHooks);
  s->ownLock = true;
  s->spare = -1;
  pthread_mutex_lock(&gListLock);
  s->prev = nullptr;
  s->next = gList;
  if (gList) gList->prev = s;
  gList = s;
  pthread_mutex_unlock(&gListLock);
}

void delist(KivSegment *s) {
  pthread_mutex_lock(&gListLock);
  if (s->prev)
    s->prev->next = s->next;
  else if (gList == s)
    gList = s->next;
  if (s->next) s->next->prev = s->prev;
  s->prev = s->next = nullptr;
  pthread_mutex_unlock(&gListLock);
}

void clear(KivSegment *out) {
  out->fd = -1;
  out->view = nullptr;
  out->size = 0;
}

// Opens the name (creating it when create is set), takes the use lock and
// maps it. With minSize 0 waits up to 100 ms for its creator to size it;
// otherwise grows it to at least minSize.
KivSegmentResult openAndMap(char const *name, bool create, size_t minSize, KivSegment *out) {
  if (!name || !out || minSize > static_cast<size_t>(INT64_MAX)) return KIV_SEGMENT_FAILED;
  clear(out);
  size_t len = strnlen(name, KIV_SEGMENT_NAME_MAX + 1);
  if (len > KIV_SEGMENT_NAME_MAX) return KIV_SEGMENT_FAILED;
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = shm_open(name, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return errno == ENOENT ? KIV_SEGMENT_MISSING : KIV_SEGMENT_FAILED;
    if (!lockShared(fd)) {
      close(fd);
      return KIV_SEGMENT_FAILED;
    }
    // The last user may have unlinked it between our open and our lock.
    if (!sameFile(name, fd)) {
      close(fd);
      continue;
    }
    off_t size = sizeOf(fd);
    if (minSize == 0) {
      for (int waited = 0; size <= 0 && waited < kReadyWaitMs; ++waited) {
        _KivIODelay(1);
        size = sizeOf(fd);
      }
    } else if (size < static_cast<off_t>(minSize)) {
      if (ftruncate(fd, static_cast<off_t>(minSize)) != 0) {
        close(fd);
        return KIV_SEGMENT_FAILED;
      }
      size = static_cast<off_t>(minSize);
    }
    if (size <= 0) {
      close(fd);
      return KIV_SEGMENT_MISSING;
    }
    void *view =
        mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      close(fd);
      return KIV_SEGMENT_FAILED;
    }
    out->fd = fd;
    out->view = view;
    out->size = static_cast<size_t>(size);
    std::memcpy(out->name, name, len + 1);
    enlist(out);
    return KIV_SEGMENT_OK;
  }
  return KIV_SEGMENT_MISSING;
}

// The name exists: decides whether its segment is in use. When nobody
// holds it and it was fully made (or stays unmade for 100 ms), the stale
// name is unlinked and true is answered.
bool removeIfStale(char const *name) {
  int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT;  // gone meanwhile: try again
  bool stale = false;
  for (int waited = 0;; ++waited) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) break;  // in use
    // Its creator takes LOCK_SH before sizing it, so a sized segment that
    // nobody holds has no users left.
    if (sizeOf(fd) > 0 || waited >= kReadyWaitMs) {
      if (sameFile(name, fd)) shm_unlink(name);
      stale = true;
      break;
    }
    flock(fd, LOCK_UN);
    _KivIODelay(1);
  }
  close(fd);
  return stale;
}

}  // namespace

KivSegmentResult kivSegmentCreate(char const *name, size_t size, KivSegment *out) {
  if (!name || !out || size == 0 || size > static_cast<size_t>(INT64_MAX))
    return KIV_SEGMENT_FAILED;
  clear(out);
  size_t len = strnlen(name, KIV_SEGMENT_NAME_MAX + 1);
  if (len > KIV_SEGMENT_NAME_MAX) return KIV_SEGMENT_FAILED;
  for (int attempt = 0;; ++attempt) {
    int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno != EEXIST) return KIV_SEGMENT_FAILED;
      if (attempt < 3 && removeIfStale(name)) continue;
      return KIV_SEGMENT_EXISTS;
    }
    if (!lockShared(fd) || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      shm_unlink(name);
      close(fd);
      return KIV_SEGMENT_FAILED;
    }
    void *view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      shm_unlink(name);
      close(fd);
      return KIV_SEGMENT_FAILED;
    }
    out->fd = fd;
    out->view = view;
    out->size = size;
    std::memcpy(out->name, name, len + 1);
    enlist(out);
    return KIV_SEGMENT_OK;
  }
}

KivSegmentResult kivSegmentOpen(char const *name, KivSegment *out) {
  return openAndMap(name, false, 0, out);
}

KivSegmentResult kivSegmentOpenOrCreate(char const *name, size_t size, KivSegment *out) {
  if (size == 0) return KIV_SEGMENT_FAILED;
  return openAndMap(name, true, size, out);
}

KivSegmentResult kivSegmentClose(KivSegment *segment) {
  if (!segment || segment->fd < 0) return KIV_SEGMENT_FAILED;
  delist(segment);
  bool ok = true;
  if (segment->view && munmap(segment->view, segment->size) != 0) ok = false;
  // The last user (nobody else holds the use lock) removes the name.
  if (segment->ownLock && flock(segment->fd, LOCK_EX | LOCK_NB) == 0 &&
      sameFile(segment->name, segment->fd))
    shm_unlink(segment->name);
  if (close(segment->fd) != 0) ok = false;
  clear(segment);
  segment->ownLock = false;
  return ok ? KIV_SEGMENT_OK : KIV_SEGMENT_FAILED;
}
