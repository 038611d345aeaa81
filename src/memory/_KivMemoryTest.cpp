// The checking heap's blocks, live-block table and operations.
//
// A checked block (G = guard size while the guard is on, else 0):
//   [0, 64)                header (offsets in _KivMemoryTest.h)
//   unlocked: [64, 64+G) guard bytes 0x0A, then the data
//   locked:   the data from 64, then G guard bytes 0x0A
//   [total-4, total)       trailer 'C' 'D' 'Q' FF
// so total = size + 68 + G and the locked data always starts at 64. The data
// sum covers the 32-bit little-endian values read at every byte offset from 64
// to total - 5, and is valid while the block is unlocked.
//
// Every operation checks and changes a block under the heap's semaphore and
// raises its reports after releasing it (the logger may use memory handles).
#include "memory/_KivMemoryTest.h"

#include <KivNative.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "memory/KivDebugView.h"
#include "native/_KivThread.h"

namespace kiv {
namespace {

// ---------------------------------------------------------------- block fields

constexpr uint32_t kMagic = 0x434451FFu;        // FF 'Q' 'D' 'C' read little-endian
constexpr uint32_t kTrailerWord = 0xFF514443u;  // 'C' 'D' 'Q' FF read little-endian
constexpr unsigned char kGuardByte = 0x0A;
constexpr unsigned char kNewFill = 0x42;
constexpr unsigned char kFreedFill = 0x46;
char const kNoFile[] = "";

inline uint32_t ld32(unsigned char const *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline void st32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}
inline uint64_t ld64(unsigned char const *p) {
  return (uint64_t)ld32(p) | (uint64_t)ld32(p + 4) << 32;
}
inline void st64(unsigned char *p, uint64_t v) {
  st32(p, (uint32_t)v);
  st32(p + 4, (uint32_t)(v >> 32));
}

inline unsigned char *blockOf(KivMemHandle h) { return reinterpret_cast<unsigned char *>(h); }

inline uint32_t totalOf(unsigned char const *b) { return ld32(b + kMemTestOffTotal); }
inline uint32_t slotOf(unsigned char const *b) { return ld32(b + kMemTestOffSlot); }
inline uint32_t allocNoOf(unsigned char const *b) { return ld32(b + kMemTestOffAllocNo); }
inline uint32_t locksOf(unsigned char const *b) { return ld32(b + kMemTestOffLocks); }
inline char const *allocFileOf(unsigned char const *b) {
  return reinterpret_cast<char const *>(ld64(b + kMemTestOffAllocFile));
}
inline long allocLineOf(unsigned char const *b) { return (int32_t)ld32(b + kMemTestOffAllocLine); }
inline char const *lockFileOf(unsigned char const *b) {
  return reinterpret_cast<char const *>(ld64(b + kMemTestOffLockFile));
}
inline long lockLineOf(unsigned char const *b) { return (int32_t)ld32(b + kMemTestOffLockLine); }
inline char *traceOf(unsigned char const *b) {
  return reinterpret_cast<char *>(ld64(b + kMemTestOffTrace));
}
inline void setTrace(unsigned char *b, char *trace) {
  st64(b + kMemTestOffTrace, reinterpret_cast<uintptr_t>(trace));
}
inline void setAllocSource(unsigned char *b, char const *file, long line) {
  st64(b + kMemTestOffAllocFile, reinterpret_cast<uintptr_t>(file));
  st32(b + kMemTestOffAllocLine, (uint32_t)line);
}
inline void setLockSource(unsigned char *b, char const *file, long line) {
  st64(b + kMemTestOffLockFile, reinterpret_cast<uintptr_t>(file));
  st32(b + kMemTestOffLockLine, (uint32_t)line);
}

unsigned char checksumOf(unsigned char const *b) {
  uint32_t s = totalOf(b) + slotOf(b) + allocNoOf(b) + locksOf(b);
  return (unsigned char)(s + (s >> 8));
}
inline void refreshChecksum(unsigned char *b) { b[kMemTestOffChecksum] = checksumOf(b); }
inline bool checksumOK(unsigned char const *b) { return b[kMemTestOffChecksum] == checksumOf(b); }
inline bool magicOK(unsigned char const *b) { return ld32(b + kMemTestOffMagic) == kMagic; }
// A total too small to hold header and trailer counts as a damaged trailer.
inline bool trailerOK(unsigned char const *b) {
  uint32_t total = totalOf(b);
  return total >= kMemTestOverhead && ld32(b + total - kMemTestTrailer) == kTrailerWord;
}

// The sum of n bytes, modulo 2^32.
uint32_t byteSum(unsigned char const *p, size_t n) {
  uint64_t total = 0;
#if defined(__SSE2__)
  __m128i const zero = _mm_setzero_si128();
  __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
  auto sad = [zero](unsigned char const *q) {
    return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<__m128i const *>(q)), zero);
  };
  for (; n >= 64; n -= 64, p += 64) {
    a0 = _mm_add_epi64(a0, sad(p));
    a1 = _mm_add_epi64(a1, sad(p + 16));
    a2 = _mm_add_epi64(a2, sad(p + 32));
    a3 = _mm_add_epi64(a3, sad(p + 48));
  }
  for (; n >= 16; n -= 16, p += 16) a0 = _mm_add_epi64(a0, sad(p));
  __m128i acc = _mm_add_epi64(_mm_add_epi64(a0, a1), _mm_add_epi64(a2, a3));
  total =
      (uint64_t)_mm_cvtsi128_si64(acc) + (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc));
#endif
  for (; n > 0; --n, ++p) total += *p;
  return (uint32_t)total;
}

// Sum of ld32(b + i) for i from 64 to total - 5, computed from four byte sums.
uint32_t dataSum(unsigned char const *b, uint32_t total) {
  if (total < kMemTestOverhead + 1) return 0;
  size_t lo = kMemTestHeader, hi = total - 5;  // inclusive
  uint32_t s0 = byteSum(b + lo, hi - lo + 1);
  uint32_t s1 = s0 - b[lo] + b[hi + 1];
  uint32_t s2 = s1 - b[lo + 1] + b[hi + 2];
  uint32_t s3 = s2 - b[lo + 2] + b[hi + 3];
  return s0 + (s1 << 8) + (s2 << 16) + (s3 << 24);
}
inline void refreshDataSum(unsigned char *b) {
  st32(b + kMemTestOffDataSum, dataSum(b, totalOf(b)));
}
inline bool dataSumOK(unsigned char const *b) {
  return ld32(b + kMemTestOffDataSum) == dataSum(b, totalOf(b));
}

// The G bytes just before the trailer (where the guard sits while locked).
bool tailGuardOK(unsigned char const *b, uint32_t g) {
  uint32_t total = totalOf(b);
  if (total < kMemTestOverhead + g) return false;
  unsigned char const *p = b + total - kMemTestTrailer - g;
  for (uint32_t i = 0; i < g; ++i)
    if (p[i] != kGuardByte) return false;
  return true;
}

// The guard moves on the lock count's 0-1 transitions: the data moves down to
// 64 with the guard after it (locking), or back up behind the guard.
inline size_t dataSize(unsigned char const *b, uint32_t g) {
  return totalOf(b) - kMemTestOverhead - g;
}
void guardToTail(unsigned char *b, uint32_t g) {
  std::memmove(b + kMemTestHeader, b + kMemTestHeader + g, dataSize(b, g));
  std::memset(b + totalOf(b) - kMemTestTrailer - g, kGuardByte, g);
}
void guardToHead(unsigned char *b, uint32_t g) {
  std::memmove(b + kMemTestHeader + g, b + kMemTestHeader, dataSize(b, g));
  std::memset(b + kMemTestHeader, kGuardByte, g);
}

// ---------------------------------------------------------------- heap state

struct HeapState {
  // The registry publishes the addresses of these two.
  uintptr_t *table = nullptr;
  uint32_t capacity = 0;
  uint32_t nextSlot = 0;
  std::atomic<uint32_t> allocCount{0};
  std::atomic<uint32_t> freeCount{0};
  long openCount = 0;  // under control
  KivSemHandle sem{};
  std::atomic<bool> semReady{false};
  std::atomic<uint32_t> guardSize{16};
  std::atomic<int> guardOn{1};
  std::atomic<int> sumsOn{1};
  std::mutex control;  // opening and closing
};

HeapState &heap() {
  static HeapState *h = new HeapState;  // lives for the process
  return *h;
}

// The heap's semaphore, held for the whole check-and-change of an operation.
class HeapLock {
 public:
  HeapLock() : held_(false) {
    HeapState &h = heap();
    if (h.semReady.load(std::memory_order_acquire)) held_ = kivLocalSemWait(&h.sem, -1) == 0;
  }
  ~HeapLock() { release(); }
  void release() {
    if (held_) kivLocalSemRelease(&heap().sem);
    held_ = false;
  }
  HeapLock(HeapLock const &) = delete;
  HeapLock &operator=(HeapLock const &) = delete;

 private:
  bool held_;
};

// Up to three reports of one operation, raised after the lock is released.
struct Pending {
  MemTestReport items[3];
  int count = 0;
  void add(uintptr_t handle, int problem, int op, int64_t allocNo, int level, char const *file,
           long line) {
    if (count < 3)
      items[count++] = MemTestReport{handle, problem, op, allocNo, level, file, line, 0};
  }
  void raise() {
    for (int i = 0; i < count; ++i) memTestReport(items[i]);
    count = 0;
  }
};

// ---------------------------------------------------------------- file names

// Source-file names are kept as copies of at most 127 characters, made once
// per name under the heap's lock and kept for the process, so that a report
// never reads the text of a module that has gone.
class NameTable {
 public:
  char const *intern(char const *name) {
    if (!name) return nullptr;
    // Callers pass the same literals again and again: a text seen at the same
    // address is looked up by address (and still compared).
    Recent &recent = recent_[(reinterpret_cast<uintptr_t>(name) >> 3) % kRecent];
    if (recent.name == name && std::strncmp(recent.copy, name, 127) == 0) return recent.copy;
    char const *copy = find(name);
    if (copy) {
      recent.name = name;
      recent.copy = copy;
    }
    return copy;
  }

 private:
  static constexpr size_t kRecent = 64;
  struct Recent {
    char const *name = nullptr;
    char const *copy = nullptr;
  };

  char const *find(char const *name) {
    size_t length = strnlen(name, 127);
    if (!slots_ && !resize(64)) return nullptr;
    uint64_t hash = hashOf(name, length);
    for (size_t i = hash & (size_ - 1);; i = (i + 1) & (size_ - 1)) {
      char const *s = slots_[i];
      if (!s) break;
      if (std::strncmp(s, name, length) == 0 && s[length] == 0) return s;
    }
    if (2 * (used_ + 1) > size_ && !resize(size_ * 2)) return nullptr;
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, name, length);
    copy[length] = 0;
    place(slots_, size_, copy, hash);
    ++used_;
    return copy;
  }

  static uint64_t hashOf(char const *s, size_t length) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ (unsigned char)s[i]) * 1099511628211ull;
    return hash;
  }
  static void place(char const **slots, size_t size, char const *s, uint64_t hash) {
    size_t i = hash & (size - 1);
    while (slots[i]) i = (i + 1) & (size - 1);
    slots[i] = s;
  }
  bool resize(size_t size) {
    auto **grown = static_cast<char const **>(std::calloc(size, sizeof(char const *)));
    if (!grown) return false;
    for (size_t i = 0; i < size_; ++i)
      if (slots_[i]) place(grown, size, slots_[i], hashOf(slots_[i], std::strlen(slots_[i])));
    std::free(slots_);
    slots_ = grown;
    size_ = size;
    return true;
  }
  char const **slots_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
  Recent recent_[kRecent];
};

NameTable &names() {
  static NameTable *t = new NameTable;
  return *t;
}

// ---------------------------------------------------------------- table

// Enters a block into the live-block table; false when the table is full and
// cannot grow.
bool takeSlot(unsigned char *b, uint32_t *slotOut) {
  HeapState &h = heap();
  uint32_t cap = h.capacity;
  uint32_t start = h.nextSlot < cap ? h.nextSlot : 0;
  for (uint32_t i = 0, s = start; i < cap; ++i) {
    if (h.table[s] == 0) {
      h.table[s] = reinterpret_cast<uintptr_t>(b);
      h.nextSlot = s + 1;
      *slotOut = s;
      return true;
    }
    if (++s == cap) s = 0;
  }
  if (cap >= kMemTestMaxSlots) return false;
  auto *grown = static_cast<uintptr_t *>(
      std::realloc(h.table, (size_t)(cap + kMemTestGrowSlots) * sizeof(uintptr_t)));
  if (!grown) return false;
  std::memset(grown + cap, 0, kMemTestGrowSlots * sizeof(uintptr_t));
  grown[cap] = reinterpret_cast<uintptr_t>(b);
  h.table = grown;
  h.nextSlot = cap + 1;
  h.capacity = cap + kMemTestGrowSlots;
  *slotOut = cap;
  return true;
}

bool slotOK(unsigned char const *b) {
  HeapState &h = heap();
  uint32_t s = slotOf(b);
  return h.table && s < h.capacity && h.table[s] == reinterpret_cast<uintptr_t>(b);
}

inline uint32_t guardNow() {
  HeapState &h = heap();
  return h.guardOn.load(std::memory_order_relaxed) ? h.guardSize.load(std::memory_order_relaxed)
                                                   : 0;
}
inline bool sumsNow() { return heap().sumsOn.load(std::memory_order_relaxed) != 0; }

// Fills the header fields that every new block gets.
void writeHeader(unsigned char *b, uint32_t total, uint32_t slot, uint32_t allocNo, uint32_t locks,
                 char const *file, long line, char const *lockFile, long lockLine, char *trace) {
  st32(b + kMemTestOffMagic, kMagic);
  st32(b + kMemTestOffTotal, total);
  st32(b + kMemTestOffSlot, slot);
  st32(b + kMemTestOffAllocNo, allocNo);
  st32(b + kMemTestOffLocks, locks);
  st32(b + kMemTestOffDataSum, 0);
  setAllocSource(b, file, line);
  setLockSource(b, lockFile, lockLine);
  std::memset(b + kMemTestOffZero, 0, kMemTestOffAllocFile - kMemTestOffZero);
  setTrace(b, trace);
  refreshChecksum(b);
  st32(b + total - kMemTestTrailer, kTrailerWord);
}

// The checks of one operation on an existing block. Each step answers true
// when the block passes; otherwise it adds the problem's report (with the
// caller's file and line) and answers false. An operation chains the steps it
// needs in its order, so only the first failure is reported.
class BlockCheck {
 public:
  BlockCheck(unsigned char *b, int op, char const *file, long line, Pending &p)
      : b_(b), op_(op), file_(file), line_(line), p_(p) {}

  bool fail(int problem, int64_t allocNo, int level = 1) {
    p_.add(handle(), problem, op_, allocNo, level, file_, line_);
    return false;
  }
  int64_t number() const { return allocNoOf(b_); }

  // Magic, then the checksum when sums are on (allocation number not shown).
  bool header(bool sums) {
    if (!magicOK(b_)) return fail(3, -1);
    if (sums && !checksumOK(b_)) return fail(4, -1);
    return true;
  }
  bool trailer() { return trailerOK(b_) || fail(5, number()); }
  bool inTable() { return slotOK(b_) || fail(8, number()); }
  // The check that every operation on a block shares.
  bool common(bool sums) { return header(sums) && trailer() && inTable(); }

  // While locked, the guard sits just before the trailer.
  bool lockedGuard(uint32_t g) {
    return g == 0 || locksOf(b_) == 0 || tailGuardOK(b_, g) || fail(5, number());
  }
  // The data size is the total less the overhead and the guard: a block too
  // small for the current guard cannot be moved or measured.
  bool holdsGuard(uint32_t g) { return totalOf(b_) >= kMemTestOverhead + g || fail(5, number()); }
  // An unlocked block's data must match its sum.
  bool dataUnchanged(bool sums) {
    return !sums || locksOf(b_) > 0 || dataSumOK(b_) || fail(14, -1);
  }

  // Freeing and resizing need an unlocked block: else the three reports.
  bool unlocked() {
    if (locksOf(b_) == 0) return true;
    fail(7, number());
    p_.add(handle(), 26, op_, number(), 1, allocFileOf(b_), allocLineOf(b_));
    p_.add(handle(), 27, op_, number(), 1, lockFileOf(b_), lockLineOf(b_));
    return false;
  }
  // Unlocking needs a lock to undo.
  bool locked() {
    if (locksOf(b_) > 0) return true;
    fail(9, number());
    p_.add(handle(), 26, op_, number(), 1, allocFileOf(b_), allocLineOf(b_));
    return false;
  }

 private:
  uintptr_t handle() const { return reinterpret_cast<uintptr_t>(b_); }
  unsigned char *b_;
  int op_;
  char const *file_;
  long line_;
  Pending &p_;
};

// A new heap block of total bytes, entered into the live-block table; null
// after adding the report of what failed (out of memory at the given level,
// or a full table), naming the handle shown.
unsigned char *newBlock(size_t total, uint32_t *slot, uintptr_t shown, int noMemoryLevel, int op,
                        char const *file, long line, Pending &p) {
  uint32_t count = heap().allocCount.load(std::memory_order_relaxed);
  auto *b = static_cast<unsigned char *>(std::malloc(total));
  if (!b) {
    p.add(shown, 2, op, count, noMemoryLevel, file, line);
    return nullptr;
  }
  if (!takeSlot(b, slot)) {
    std::free(b);
    p.add(shown, 0, op, count, 2, file, line);
    return nullptr;
  }
  return b;
}

// Problem 1: an operation that needs a block was given handle 0.
long nullHandle(int op, char const *file, long line) {
  Pending pending;
  pending.add(0, 1, op, -1, 1, file, line);
  pending.raise();
  return KIV_MM_ERROR;
}

void releaseBlock(unsigned char *b) {
  HeapState &h = heap();
  h.table[slotOf(b)] = 0;
  std::free(traceOf(b));
  std::memset(b, kFreedFill, totalOf(b));
  std::free(b);
  h.freeCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// ---------------------------------------------------------------- operations

long memTestAlloc(size_t size, KivMemHandle *out, void **pointer, int zero, int op,
                  char const *file, long line, char *trace) {
  HeapState &h = heap();
  Pending pending;
  *out = 0;
  if (pointer) *pointer = nullptr;
  bool locked = op == kMemTestOpAllocLocked;
  if (size == 0) {
    std::free(trace);
    pending.add(0, 17, op, h.allocCount.load(std::memory_order_relaxed), 3, file, line);
    pending.raise();
    return KIV_MM_ERROR;
  }
  {
    HeapLock guard;
    uint32_t g = guardNow();
    uint64_t total = (uint64_t)size + kMemTestOverhead + g;
    unsigned char *b = nullptr;
    uint32_t slot = 0;
    if (size > kMemTestMaxTotal || total > kMemTestMaxTotal)
      pending.add(0, 16, op, h.allocCount.load(std::memory_order_relaxed), 3, file, line);
    else
      b = newBlock((size_t)total, &slot, 0, 3, op, file, line, pending);
    if (b) {
      std::memset(b, zero ? 0 : kNewFill, (size_t)total);
      uint32_t number = h.allocCount.fetch_add(1, std::memory_order_relaxed);
      char const *name = names().intern(file);
      writeHeader(b, (uint32_t)total, slot, number, locked ? 1 : 0, name, line,
                  locked ? name : kNoFile, locked ? line : 0, trace);
      trace = nullptr;
      if (g) std::memset(b + kMemTestHeader + (locked ? size : 0), kGuardByte, g);
      if (!locked && sumsNow()) refreshDataSum(b);
      *out = reinterpret_cast<KivMemHandle>(b);
      if (pointer) *pointer = b + kMemTestHeader;
    }
  }
  std::free(trace);
  pending.raise();
  return *out ? KIV_MM_OK : KIV_MM_ERROR;
}

long memTestLock(KivMemHandle handle, void **pointer, char const *file, long line) {
  *pointer = nullptr;
  if (!handle) return KIV_MM_ERROR;
  Pending pending;
  unsigned char *b = blockOf(handle);
  {
    HeapLock guard;
    uint32_t g = guardNow();
    bool sums = sumsNow();
    BlockCheck check(b, kMemTestOpLock, file, line, pending);
    if (check.header(sums) && check.lockedGuard(g) && check.dataUnchanged(sums) &&
        check.trailer() && check.holdsGuard(g) && check.inTable() &&
        (locksOf(b) != UINT32_MAX || check.fail(10, check.number()))) {
      uint32_t locks = locksOf(b);
      st32(b + kMemTestOffLocks, locks + 1);
      refreshChecksum(b);
      if (locks == 0 && g) guardToTail(b, g);
      *pointer = b + kMemTestHeader;
    }
  }
  pending.raise();
  return *pointer ? KIV_MM_OK : KIV_MM_ERROR;
}

long memTestUnlock(KivMemHandle handle, char const *file, long line) {
  if (!handle) return nullHandle(kMemTestOpUnlock, file, line);
  Pending pending;
  unsigned char *b = blockOf(handle);
  bool ok = false;
  {
    HeapLock guard;
    uint32_t g = guardNow();
    bool sums = sumsNow();
    BlockCheck check(b, kMemTestOpUnlock, file, line, pending);
    if (check.header(sums) && check.locked() && check.lockedGuard(g) && check.trailer() &&
        check.inTable()) {
      uint32_t locks = locksOf(b) - 1;
      st32(b + kMemTestOffLocks, locks);
      refreshChecksum(b);
      if (locks == 0) {
        if (g) guardToHead(b, g);
        if (sums) refreshDataSum(b);
      }
      ok = true;
    }
  }
  pending.raise();
  return ok ? KIV_MM_OK : KIV_MM_ERROR;
}

namespace {
// Frees a block after the checks of a free (an unlocked block only) or of a
// free-locked (any lock count).
long freeChecked(KivMemHandle handle, int op, char const *file, long line) {
  if (!handle) return KIV_MM_OK;
  Pending pending;
  unsigned char *b = blockOf(handle);
  bool ok = false;
  {
    HeapLock guard;
    BlockCheck check(b, op, file, line, pending);
    bool sums = sumsNow();
    if (op == kMemTestOpFree)
      ok = check.header(sums) && check.trailer() && check.unlocked() && check.inTable();
    else
      ok =
          check.header(sums) && check.inTable() && check.trailer() && check.lockedGuard(guardNow());
    if (ok) releaseBlock(b);
  }
  pending.raise();
  return ok ? KIV_MM_OK : KIV_MM_ERROR;
}
}  // namespace

long memTestFree(KivMemHandle handle, char const *file, long line) {
  return freeChecked(handle, kMemTestOpFree, file, line);
}

long memTestFreeLocked(KivMemHandle handle, char const *file, long line) {
  return freeChecked(handle, kMemTestOpFreeLocked, file, line);
}

long memTestRealloc(size_t size, KivMemHandle *handle, char const *file, long line, char *trace) {
  if (*handle == 0) {
    KivMemHandle fresh = 0;
    long code = memTestAlloc(size, &fresh, nullptr, 0, kMemTestOpAlloc, file, line, trace);
    if (code == KIV_MM_OK) *handle = fresh;
    return code;
  }
  HeapState &h = heap();
  Pending pending;
  KivMemHandle result = 0;
  unsigned char *b = blockOf(*handle);
  {
    HeapLock guard;
    uint32_t g = guardNow();
    bool sums = sumsNow();
    uint64_t total = (uint64_t)size + kMemTestOverhead + g;
    BlockCheck check(b, kMemTestOpRealloc, file, line, pending);
    if (check.header(sums) && check.trailer() && check.unlocked() && check.inTable() &&
        ((size <= kMemTestMaxTotal && total <= kMemTestMaxTotal) ||
         check.fail(16, check.number(), 3))) {
      uint32_t slot = slotOf(b);
      auto *nb = static_cast<unsigned char *>(std::realloc(b, (size_t)total));
      if (!nb) {
        pending.add(0, 2, kMemTestOpRealloc, h.allocCount.load(std::memory_order_relaxed), 3, file,
                    line);
      } else {
        h.freeCount.fetch_add(1, std::memory_order_relaxed);
        std::free(traceOf(nb));
        uint32_t number = h.allocCount.fetch_add(1, std::memory_order_relaxed);
        char const *name = names().intern(file);
        writeHeader(nb, (uint32_t)total, slot, number, 0, name, line, kNoFile, 0, trace);
        trace = nullptr;
        if (sums) refreshDataSum(nb);
        h.table[slot] = reinterpret_cast<uintptr_t>(nb);
        result = reinterpret_cast<KivMemHandle>(nb);
      }
    }
  }
  std::free(trace);
  pending.raise();
  if (!result) return KIV_MM_ERROR;
  *handle = result;
  return KIV_MM_OK;
}

long memTestSize(KivMemHandle handle, size_t *size, char const *file, long line) {
  *size = 0;
  if (!handle) return nullHandle(kMemTestOpSize, file, line);
  Pending pending;
  unsigned char *b = blockOf(handle);
  bool ok = false;
  {
    HeapLock guard;
    uint32_t g = guardNow();
    BlockCheck check(b, kMemTestOpSize, file, line, pending);
    if (check.common(sumsNow()) && check.holdsGuard(g)) {
      *size = dataSize(b, g);
      ok = true;
    }
  }
  pending.raise();
  return ok ? KIV_MM_OK : KIV_MM_ERROR;
}

long memTestDup(KivMemHandle handle, KivMemHandle *out, char const *file, long line, char *trace) {
  HeapState &h = heap();
  *out = 0;
  if (!handle) {
    std::free(trace);
    return nullHandle(kMemTestOpDup, file, line);
  }
  Pending pending;
  unsigned char *b = blockOf(handle);
  {
    HeapLock guard;
    uint32_t g = guardNow();
    bool sums = sumsNow();
    BlockCheck check(b, kMemTestOpDup, file, line, pending);
    if (check.common(sums) && check.holdsGuard(g)) {
      uint32_t total = totalOf(b);
      uint32_t slot = 0;
      unsigned char *nb = newBlock(total, &slot, handle, 1, kMemTestOpDup, file, line, pending);
      if (nb) {
        std::memcpy(nb, b, total);
        bool wasLocked = locksOf(b) > 0;
        uint32_t number = h.allocCount.fetch_add(1, std::memory_order_relaxed);
        char const *name = names().intern(file);
        writeHeader(nb, total, slot, number, 0, name, line, name, line, trace);
        trace = nullptr;
        // A locked source holds its data at 64: the copy comes back unlocked.
        if (wasLocked && g) guardToHead(nb, g);
        if (sums) refreshDataSum(nb);
        *out = reinterpret_cast<KivMemHandle>(nb);
      }
    }
  }
  std::free(trace);
  pending.raise();
  return *out ? KIV_MM_OK : KIV_MM_ERROR;
}

}  // namespace kiv

// ---------------------------------------------------------------- control

using namespace kiv;

void kivMemSetChecking(int on) {
  __atomic_store_n(&_gKivEnableMemCheck, on ? 1 : 0, __ATOMIC_RELAXED);
}

int kivMemCheckingOn() { return __atomic_load_n(&_gKivEnableMemCheck, __ATOMIC_RELAXED) != 0; }

long kivMemInit() {
  if (!kivMemCheckingOn()) return KIV_MM_OK;
  HeapState &h = heap();
  std::lock_guard<std::mutex> control(h.control);
  if (h.openCount == 0) {
    if (!h.semReady.load(std::memory_order_relaxed) && kivLocalSemCreate(&h.sem) == 0)
      h.semReady.store(true, std::memory_order_release);
    {
      HeapLock guard;
      if (!h.table) {
        h.table = static_cast<uintptr_t *>(std::calloc(kMemTestInitialSlots, sizeof(uintptr_t)));
        if (!h.table) return KIV_MM_ERROR;
        h.capacity = kMemTestInitialSlots;
        h.nextSlot = 0;
      }
    }
    h.guardSize.store(16, std::memory_order_relaxed);
    h.guardOn.store(1, std::memory_order_relaxed);
    h.sumsOn.store(1, std::memory_order_relaxed);
    memTestSetReportFile(0);
    memTestSetReportLevel(3);
    kivDebugViewRegister(&h.table, &h.capacity);
    memTestWarmUpTraces();
  }
  ++h.openCount;
  return KIV_MM_OK;
}

void kivMemSetGuard(long size, int noGuard, int noSums, int reportFile) {
  HeapState &h = heap();
  bool on = noGuard == 0 && size >= 1;
  if (on)
    h.guardSize.store((uint32_t)(size > (long)kMemTestMaxTotal ? kMemTestMaxTotal : size),
                      std::memory_order_relaxed);
  h.guardOn.store(on ? 1 : 0, std::memory_order_relaxed);
  h.sumsOn.store(noSums ? 0 : 1, std::memory_order_relaxed);
  memTestSetReportFile(reportFile);
}

long kivMemSetReportLevel(long level) { return memTestSetReportLevel(level); }

long QdmmClose(char const *file, long line) {
  if (!kivMemCheckingOn()) return KIV_MM_OK;
  HeapState &h = heap();
  std::lock_guard<std::mutex> control(h.control);
  if (h.openCount == 0) return KIV_MM_ERROR;
  if (h.openCount > 1) {
    --h.openCount;
    return KIV_MM_OK;
  }
  h.openCount = 0;

  struct Found {
    MemTestDump dump;
    bool intact;
  };
  Found *found = nullptr;
  size_t foundCount = 0;
  uint32_t difference;
  {
    HeapLock guard;
    uint32_t g = guardNow();
    difference =
        h.allocCount.load(std::memory_order_relaxed) - h.freeCount.load(std::memory_order_relaxed);
    size_t live = 0;
    for (uint32_t s = 0; s < h.capacity; ++s) live += h.table[s] != 0;
    // Without room for the list the blocks are still counted, not shown.
    if (live) found = static_cast<Found *>(std::calloc(live, sizeof(Found)));
    for (uint32_t s = 0; found && s < h.capacity; ++s) {
      if (!h.table[s]) continue;
      unsigned char *b = blockOf(h.table[s]);
      Found f{};
      f.dump.handle = h.table[s];
      f.intact = magicOK(b) && checksumOK(b) && trailerOK(b);
      if (f.intact) {
        uint32_t total = totalOf(b);
        uint32_t start = (uint32_t)kMemTestHeader + (locksOf(b) == 0 ? g : 0);
        uint32_t n = total > start ? total - start : 0;
        f.dump.byteCount = (int)(n < 16 ? n : 16);
        std::memcpy(f.dump.bytes, b + start, (size_t)f.dump.byteCount);
        f.dump.file = allocFileOf(b);
        f.dump.line = allocLineOf(b);
        f.dump.allocNo = allocNoOf(b);
        f.dump.total = total;
        f.dump.trace = traceOf(b);
        h.table[s] = 0;
      }
      found[foundCount++] = f;
    }
    std::free(h.table);
    h.table = nullptr;
    h.capacity = 0;
    h.nextSlot = 0;
    h.freeCount.store(h.allocCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  if (h.semReady.exchange(false, std::memory_order_acq_rel)) kivLocalSemClose(&h.sem);
  kivDebugViewUnregister();

  if (difference != 0)
    memTestReport(MemTestReport{0, 11, kMemTestOpClose, -1, 1, file, line, (int32_t)difference});
  for (size_t i = 0; i < foundCount; ++i) {
    Found const &f = found[i];
    if (f.intact)
      memTestReportDump(f.dump);
    else
      memTestReport(MemTestReport{f.dump.handle, 13, kMemTestOpClose, -1, 1, file, line, 0});
  }
  std::free(found);
  return KIV_MM_OK;
}

void kivMemGetHeapState(KivMemHeapState *state) {
  if (!state) return;
  HeapState &h = heap();
  HeapLock guard;
  state->capacity = h.capacity;
  state->live = 0;
  for (uint32_t s = 0; s < h.capacity; ++s)
    if (h.table[s]) ++state->live;
  state->allocCount = h.allocCount.load(std::memory_order_relaxed);
  state->freeCount = h.freeCount.load(std::memory_order_relaxed);
  state->openCount = h.openCount;
  state->guardSize = h.guardSize.load(std::memory_order_relaxed);
  state->guardOn = h.guardOn.load(std::memory_order_relaxed);
  state->sumsOn = h.sumsOn.load(std::memory_order_relaxed);
  state->reportFile = memTestReportFileOn();
  state->reportLevel = memTestReportLevel();
}
