// The debug-view registry (see KivDebugView.h). The table is a named segment
// (opened, or created when missing, and unlinked by its last user).
#include "memory/KivDebugView.h"

#include <cstring>
#include <mutex>

#include "memory/KivMemoryLinux.h"
#include "memory/_KivMM.h"
#include "native/_KivNamedMemorySegment.h"
#include "native/_KivThread.h"

namespace {

using namespace kiv;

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
  KivSegment table;
  unsigned char *view = nullptr;  // the table's mapping while open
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
  return toLittle32(__atomic_load_n(reinterpret_cast<uint32_t const *>(entry + kDebugViewOffPid),
                                    __ATOMIC_ACQUIRE));
}

inline void storePid(unsigned char *entry, uint32_t pid) {
  __atomic_store_n(reinterpret_cast<uint32_t *>(entry + kDebugViewOffPid), toLittle32(pid),
                   __ATOMIC_RELEASE);
}

void store64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

// An entry whose process no longer runs is free.
bool entryFree(uint32_t pid) { return pid == 0 || kivMemProcessGone(pid); }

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
  if (r.view) kivSegmentClose(&r.table);
  r.view = nullptr;
  if (r.mutex) kivMutexClose(&r.mutex);
  r.mutex = 0;
}

}  // namespace

long kivDebugViewRegister(void const *tableVariable, void const *capacityVariable) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // A second registration keeps what the first one opened.
  if (!r.mutex) r.mutex = openMutex(r);
  if (!r.mutex) return KIV_MM_ERROR;
  if (!r.view) {
    if (kivSegmentOpenOrCreate(r.segment.c_str(), kDebugViewSegmentSize, &r.table) !=
        KIV_SEGMENT_OK)
      return KIV_MM_ERROR;
    r.view = static_cast<unsigned char *>(r.table.view);
  }

  if (kivMutexWait(&r.mutex, kWaitMs) != 0) return KIV_MM_ERROR;
  uint32_t self = kivMemProcessId();
  long result = KIV_MM_ERROR;
  unsigned char *freeEntry = nullptr;
  for (int i = 0; i < kDebugViewEntries; ++i) {
    unsigned char *entry = r.view + i * kDebugViewEntrySize;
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
    store64(freeEntry + kDebugViewOffTable, reinterpret_cast<uintptr_t>(tableVariable));
    store64(freeEntry + kDebugViewOffCapacity, reinterpret_cast<uintptr_t>(capacityVariable));
    storePid(freeEntry, self);
    result = 0;
  }
  kivMutexRelease(&r.mutex);
  return result;
}

void kivDebugViewUnregister() {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.view) {
    bool held = r.mutex && kivMutexWait(&r.mutex, kWaitMs) == 0;
    uint32_t self = kivMemProcessId();
    for (int i = 0; i < kDebugViewEntries; ++i) {
      unsigned char *entry = r.view + i * kDebugViewEntrySize;
      if (loadPid(entry) != self) continue;
      storePid(entry, 0);
      std::memset(entry + 4, 0, kDebugViewEntrySize - 4);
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
