// The debug-view registry (see KivDebugView.h).
//
// Users of the segment hold flock(LOCK_SH) on it while they have it open; the
// last one to leave (the one that gets LOCK_EX) unlinks it. An opener that
// finds the name gone or replaced after taking its lock opens again.
#include "memory/KivDebugView.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "native/_KivThread.h"

namespace {

using namespace kivdv;

char const kDefaultSegment[] = "/DBGVIEW_FILE_MAPPING";
char const kDefaultViewerMutex[] = "/DBGVIEW_MUTEX";
char const kDefaultOwnMutex[] = "/MEMMP_MUTEX";
constexpr long kWaitMs = 100;

constexpr size_t kNameMax = 256;

struct Name {
  char text[kNameMax];
  explicit Name(char const *s) { set(s); }
  void set(char const *s) {
    std::strncpy(text, s, kNameMax - 1);
    text[kNameMax - 1] = 0;
  }
  char const *c_str() const { return text; }
};

struct Registry {
  std::mutex lock;
  Name segment{kDefaultSegment};
  Name viewerMutex{kDefaultViewerMutex};
  Name ownMutex{kDefaultOwnMutex};
  KivMutexHandle mutex = 0;
  int fd = -1;
  pid_t opener = 0;  // the process that opened fd
  unsigned char *view = nullptr;
};

Registry &registry() {
  static Registry *r = new Registry;  // lives for the process
  return *r;
}

// Converts between host order and the table's little-endian order.
inline uint32_t toLittle32(uint32_t v) {
  return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? v : __builtin_bswap32(v);
}

inline uint32_t loadPid(unsigned char const *entry) {
  return toLittle32(
      __atomic_load_n(reinterpret_cast<uint32_t const *>(entry + kOffPid), __ATOMIC_ACQUIRE));
}

inline void storePid(unsigned char *entry, uint32_t pid) {
  __atomic_store_n(reinterpret_cast<uint32_t *>(entry + kOffPid), toLittle32(pid),
                   __ATOMIC_RELEASE);
}

void store64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

// An entry whose process no longer runs is free.
bool entryFree(uint32_t pid) {
  if (pid == 0) return true;
  return ::kill((pid_t)pid, 0) != 0 && errno == ESRCH;
}

// Opens or creates the segment, holding LOCK_SH on it; -1 on failure.
int openSegment(char const *name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::shm_open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int rc;
    while ((rc = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      ::close(fd);
      return -1;
    }
    // The name must still lead to the object we locked (its last user may
    // have unlinked it in between).
    struct stat ours, named;
    bool same = false;
    int check = ::shm_open(name, O_RDWR | O_CLOEXEC, 0600);
    if (check >= 0) {
      same = ::fstat(fd, &ours) == 0 && ::fstat(check, &named) == 0 &&
             ours.st_ino == named.st_ino && ours.st_dev == named.st_dev;
      ::close(check);
    }
    if (!same) {
      ::close(fd);
      continue;
    }
    if (ours.st_size < (off_t)kSegmentSize && ::ftruncate(fd, (off_t)kSegmentSize) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

// The viewer's mutex when it exists, else our own (opened or created).
KivMutexHandle openMutex(Registry const &r) {
  KivMutexHandle m = 0;
  if (kivMutexOpenNamed(r.viewerMutex.c_str(), &m) == 0) return m;
  for (int attempt = 0; attempt < 4; ++attempt) {
    long code = kivMutexCreateNamed(r.ownMutex.c_str(), 1, &m);
    if (code == 0) return m;
    if (code != KIV_ERR_MUTEX_EXISTS) return 0;
    if (kivMutexOpenNamed(r.ownMutex.c_str(), &m) == 0) return m;
  }
  return 0;
}

// Lets go of the mapping, the segment (unlinked by its last user) and the mutex.
void releaseAll(Registry &r) {
  if (r.view) ::munmap(r.view, kSegmentSize);
  r.view = nullptr;
  if (r.fd >= 0) {
    int fd = r.fd;
    if (r.opener != ::getpid()) {
      // Opened before a fork: the descriptor's use lock is the parent's too,
      // so the last-user test needs a descriptor of our own.
      ::close(fd);
      fd = ::shm_open(r.segment.c_str(), O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd >= 0) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::shm_unlink(r.segment.c_str());
      ::close(fd);
    }
  }
  r.fd = -1;
  if (r.mutex) kivMutexClose(&r.mutex);
  r.mutex = 0;
}

}  // namespace

int kivDebugViewRegister(void const *tableVariable, void const *capacityVariable) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // A second registration keeps what the first one opened.
  if (!r.mutex) r.mutex = openMutex(r);
  if (!r.mutex) return 0;
  if (r.fd < 0) {
    r.fd = openSegment(r.segment.c_str());
    r.opener = ::getpid();
  }
  if (r.fd < 0) return 0;
  if (!r.view) {
    void *view = ::mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, r.fd, 0);
    if (view == MAP_FAILED) return 0;
    r.view = static_cast<unsigned char *>(view);
  }

  if (kivMutexWait(&r.mutex, kWaitMs) != 0) return 0;
  uint32_t self = (uint32_t)::getpid();
  int result = 0;
  unsigned char *freeEntry = nullptr;
  for (int i = 0; i < kEntries; ++i) {
    unsigned char *entry = r.view + i * kEntrySize;
    uint32_t pid = loadPid(entry);
    if (pid == self) {
      // Ours already (or left by an earlier process of the same ID).
      freeEntry = entry;
      break;
    }
    if (!freeEntry && entryFree(pid)) freeEntry = entry;
  }
  if (freeEntry) {
    storePid(freeEntry, 0);
    std::memset(freeEntry + 4, 0, 4);
    store64(freeEntry + kOffTable, reinterpret_cast<uintptr_t>(tableVariable));
    store64(freeEntry + kOffCapacity, reinterpret_cast<uintptr_t>(capacityVariable));
    storePid(freeEntry, self);
    result = 1;
  }
  kivMutexRelease(&r.mutex);
  return result;
}

void kivDebugViewUnregister() {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.view) {
    bool held = r.mutex && kivMutexWait(&r.mutex, kWaitMs) == 0;
    uint32_t self = (uint32_t)::getpid();
    for (int i = 0; i < kEntries; ++i) {
      unsigned char *entry = r.view + i * kEntrySize;
      if (loadPid(entry) != self) continue;
      storePid(entry, 0);
      std::memset(entry + 4, 0, kEntrySize - 4);
    }
    if (held) kivMutexRelease(&r.mutex);
  }
  releaseAll(r);
}

void kivDebugViewSetNames(char const *segment, char const *viewerMutex, char const *ownMutex) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.segment.set(segment ? segment : kDefaultSegment);
  r.viewerMutex.set(viewerMutex ? viewerMutex : kDefaultViewerMutex);
  r.ownMutex.set(ownMutex ? ownMutex : kDefaultOwnMutex);
}
