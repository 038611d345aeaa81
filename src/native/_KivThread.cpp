// Native thread control blocks.
//
// A block lives in a memory handle and is reached only through a slot of a
// process-wide table. A handle is (generation << 32) | (slot index + 1). The
// slot's state word packs the generation (high 32 bits), a "live" bit (the
// handle is still valid) and a count of references (low 31 bits): one for
// the handle, one for the running trampoline, and one for each call in
// progress. The block's memory goes when the count reaches 0.
#include "native/_KivThread.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "core/KivGlobals.h"
#include "memory/_KivMM.h"
#include "native/_KivThreadPosix.h"

static_assert(sizeof(uintptr_t) == 8, "thread handles pack index and generation in 64 bits");

namespace {

constexpr char kSignature[4] = {'b', 'c', 't', 'n'};

struct Block {
  char signature[4];
  char name[KIV_THREAD_NAME_MAX + 1];
  KivMemHandle own;
  std::atomic<long> command;
  std::atomic<long> value;
  long flags;
  KivThreadHookFunc hook;
  KivThreadStartFunc start;
  long stackSize;
  uintptr_t args[3];
  KivThreadHandle handle;
};

constexpr uint64_t kLive = 1ull << 31;
constexpr uint64_t kRefMask = kLive - 1;

struct Slot {
  std::atomic<uint64_t> state;  // generation | live | references
  Block *block;                 // set before the slot goes live
  uint32_t nextFree;            // free-list link (index + 1), under the table mutex
};

constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kChunks = 256;

struct Table {
  std::atomic<Slot *> chunks[kChunks];
  std::mutex mutex;       // free list and chunk growth
  uint32_t freeHead = 0;  // index + 1, 0 when empty
  uint32_t used = 0;      // slots handed out so far (never shrinks)
  std::mutex idleMutex;
  std::condition_variable idle;
  std::atomic<long> running{0};
};

Table &table() {
  // Lives for the process: detached threads may still be leaving at exit.
  static Table *t = new Table();
  return *t;
}

Slot *slotAt(uint32_t index) {
  Slot *chunk = table().chunks[index / kChunkSlots].load(std::memory_order_acquire);
  return chunk ? &chunk[index % kChunkSlots] : nullptr;
}

inline uint32_t generationOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

// A free slot with a reference count of 0, or null when the table is full.
bool takeSlot(uint32_t *indexOut) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  if (t.freeHead) {
    uint32_t index = t.freeHead - 1;
    t.freeHead = slotAt(index)->nextFree;
    *indexOut = index;
    return true;
  }
  if (t.used >= kChunkSlots * kChunks) return false;
  uint32_t index = t.used;
  if (index % kChunkSlots == 0) {
    Slot *chunk = new (std::nothrow) Slot[kChunkSlots];
    if (!chunk) return false;
    for (uint32_t i = 0; i < kChunkSlots; ++i) {
      chunk[i].state.store(1ull << 32, std::memory_order_relaxed);
      chunk[i].block = nullptr;
      chunk[i].nextFree = 0;
    }
    t.chunks[index / kChunkSlots].store(chunk, std::memory_order_release);
  }
  ++t.used;
  *indexOut = index;
  return true;
}

void putSlot(uint32_t index) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  slotAt(index)->nextFree = t.freeHead;
  t.freeHead = index + 1;
}

// Frees the block of a slot whose count reached 0 and opens the slot for
// the next generation.
void retire(uint32_t index, Slot *slot, uint64_t state) {
  Block *b = slot->block;
  slot->block = nullptr;
  KivMemHandle mem = b->own;
  b->~Block();
  std::memset(static_cast<void *>(b), 0, sizeof(Block));
  kivMMFreeDirect(mem);
  uint32_t next = generationOf(state) + 1;
  if (next == 0) next = 1;
  slot->state.store(static_cast<uint64_t>(next) << 32, std::memory_order_release);
  putSlot(index);
}

void unref(uint32_t index, Slot *slot, uint64_t count) {
  uint64_t before = slot->state.fetch_sub(count, std::memory_order_acq_rel);
  if ((before & kRefMask) == count) retire(index, slot, before - count);
}

// A reference to the live block of a handle, for the length of one call.
class Ref {
 public:
  explicit Ref(KivThreadHandle h) {
    uint32_t low = static_cast<uint32_t>(h);
    if (low == 0) return;
    index_ = low - 1;
    if (index_ >= kChunkSlots * kChunks) return;
    Slot *slot = slotAt(index_);
    if (!slot) return;
    uint32_t gen = static_cast<uint32_t>(h >> 32);
    uint64_t s = slot->state.load(std::memory_order_acquire);
    for (;;) {
      if (generationOf(s) != gen || !(s & kLive)) return;
      if (slot->state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
        break;
    }
    slot_ = slot;
    if (std::memcmp(slot->block->signature, kSignature, 4) == 0) block_ = slot->block;
  }
  ~Ref() {
    if (slot_) unref(index_, slot_, 1);
  }
  Ref(Ref const &) = delete;
  Ref &operator=(Ref const &) = delete;

  bool found() const { return slot_ != nullptr; }
  Block *block() const { return block_; }
  // Takes the handle's reference away (the handle becomes invalid); answers
  // false when another caller did it first.
  bool kill() {
    uint64_t s = slot_->state.load(std::memory_order_acquire);
    for (;;) {
      if (!(s & kLive)) return false;
      if (slot_->state.compare_exchange_weak(s, s & ~kLive, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
        break;
    }
    // The live bit carried the handle's reference.
    unref(index_, slot_, 1);
    return true;
  }

 private:
  uint32_t index_ = 0;
  Slot *slot_ = nullptr;
  Block *block_ = nullptr;
};

// Looks up a block for a call that reads or writes it: KIV_ERR_NULL_ARGUMENT for handle 0,
// KIV_ERR_THREAD_BAD_BLOCK for a handle that is gone or a block without its signature.
long check(Ref const &ref, KivThreadHandle h) {
  if (h == 0) return KIV_ERR_NULL_ARGUMENT;
  if (!ref.found() || !ref.block()) return KIV_ERR_THREAD_BAD_BLOCK;
  return KIV_NATIVE_OK;
}

void storeValue(Block *b, long v) {
  if (b->flags & KIV_THREAD_FLAG_OR_VALUE)
    b->value.fetch_or(v, std::memory_order_acq_rel);
  else
    b->value.store(v, std::memory_order_release);
}

void leaveTrampoline() {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.idleMutex);
  if (t.running.fetch_sub(1, std::memory_order_acq_rel) == 1) t.idle.notify_all();
}

struct Start {
  uint32_t index;
  Slot *slot;
  Block *block;
};

void *trampoline(void *arg) {
  Start start = *static_cast<Start *>(arg);
  delete static_cast<Start *>(arg);
  Block *b = start.block;
  kivThreadSetOsName(b->name);
  if (b->hook) b->hook(b->handle);
  b->start(b->handle, b->args[0], b->args[1], b->args[2]);
  if (b->flags & KIV_THREAD_FLAG_AUTO_DESTROY) {
    KivThreadHandle h = b->handle;
    _KivThreadDestroy(&h);
  } else {
    storeValue(b, KIV_THREAD_VALUE_ENDED);
  }
  // Thread data of the library goes while the thread still counts as running.
  KivGlobalThreadExit();
  unref(start.index, start.slot, 1);
  leaveTrampoline();
  return nullptr;
}

}  // namespace

long _KivThreadCreate(KivThreadHandle *out, long flags, char const *name, KivThreadStartFunc start,
                      KivThreadHookFunc hook, long stackSize, uintptr_t a1, uintptr_t a2,
                      uintptr_t a3) {
  if (!out) return KIV_ERR_NULL_ARGUMENT;
  *out = 0;
  if (!start) return KIV_ERR_THREAD_CREATE;
  KivMemHandle mem = 0;
  void *raw = kivMMAllocLockedDirect(sizeof(Block), &mem, 1);
  if (!raw) return KIV_ERR_NULL_ARGUMENT;
  Block *b = new (raw) Block();
  std::memcpy(b->signature, kSignature, 4);
  if (name) {
    size_t n = strnlen(name, KIV_THREAD_NAME_MAX);
    std::memcpy(b->name, name, n);
    b->name[n] = 0;
  }
  b->own = mem;
  b->command.store(KIV_THREAD_CMD_RUN, std::memory_order_relaxed);
  b->value.store(KIV_THREAD_VALUE_CREATED, std::memory_order_relaxed);
  b->flags = flags;
  b->hook = hook;
  b->start = start;
  b->stackSize = stackSize == 0 ? 8192 : stackSize;
  b->args[0] = a1;
  b->args[1] = a2;
  b->args[2] = a3;

  uint32_t index;
  if (!takeSlot(&index)) {
    b->~Block();
    kivMMFreeDirect(mem);
    return KIV_ERR_THREAD_CREATE;
  }
  Slot *slot = slotAt(index);
  uint32_t gen = generationOf(slot->state.load(std::memory_order_relaxed));
  KivThreadHandle h = (static_cast<uint64_t>(gen) << 32) | (index + 1);
  b->handle = h;
  slot->block = b;
  // References: the handle, the trampoline and this call (until the start
  // is settled).
  slot->state.store((static_cast<uint64_t>(gen) << 32) | kLive | 3, std::memory_order_release);

  Start *s = new (std::nothrow) Start{index, slot, b};
  Table &t = table();
  t.running.fetch_add(1, std::memory_order_acq_rel);
  size_t requested = stackSize > 0 ? static_cast<size_t>(stackSize) : 0;
  int rc = s ? kivThreadStartDetached(trampoline, s, requested) : -1;
  if (rc != 0) {
    delete s;
    leaveTrampoline();
    // The handle dies; a call that reached the slot meanwhile keeps the
    // block until it returns.
    slot->state.fetch_and(~kLive, std::memory_order_acq_rel);
    unref(index, slot, 3);
    return KIV_ERR_THREAD_CREATE;
  }
  unref(index, slot, 1);
  *out = h;
  return KIV_NATIVE_OK;
}

namespace {

// Runs use on the live block of a handle, for the calls that read or write
// one field: KIV_ERR_NULL_ARGUMENT for a null output, else check's codes.
template <class Use>
long withBlock(KivThreadHandle h, bool outputGiven, Use use) {
  Ref ref(h);
  if (!outputGiven) return KIV_ERR_NULL_ARGUMENT;
  long code = check(ref, h);
  if (code) return code;
  use(ref.block());
  return KIV_NATIVE_OK;
}

}  // namespace

long _KivThreadGetValue(KivThreadHandle h, long *out) {
  return withBlock(h, out != nullptr,
                   [&](Block *b) { *out = b->value.load(std::memory_order_acquire); });
}

long _KivThreadSetValue(KivThreadHandle h, long v) {
  return withBlock(h, true, [&](Block *b) { storeValue(b, v); });
}

long _KivThreadGetCommand(KivThreadHandle h, long *out) {
  return withBlock(h, out != nullptr,
                   [&](Block *b) { *out = b->command.exchange(0, std::memory_order_acq_rel); });
}

long _KivThreadSendCommand(KivThreadHandle h, long bits) {
  return withBlock(h, true,
                   [&](Block *b) { b->command.fetch_or(bits, std::memory_order_acq_rel); });
}

long _KivThreadGetCreateFlags(KivThreadHandle h, long *out) {
  return withBlock(h, out != nullptr, [&](Block *b) { *out = b->flags; });
}

long _KivThreadGetName(KivThreadHandle h, char *out) {
  return withBlock(h, out != nullptr, [&](Block *b) { std::memcpy(out, b->name, sizeof b->name); });
}

long _KivThreadGetStackSize(KivThreadHandle h, long *out) {
  return withBlock(h, out != nullptr, [&](Block *b) { *out = b->stackSize; });
}

long _KivThreadDestroy(KivThreadHandle *h) {
  if (!h) return KIV_ERR_NULL_ARGUMENT;
  KivThreadHandle handle = *h;
  *h = 0;
  if (handle == 0) return KIV_ERR_NULL_ARGUMENT;
  Ref ref(handle);
  if (!ref.found()) return KIV_ERR_THREAD_BAD_BLOCK;
  return ref.kill() ? KIV_NATIVE_OK : KIV_ERR_THREAD_BAD_BLOCK;
}

long kivThreadRunningCount() { return table().running.load(std::memory_order_acquire); }

bool kivThreadWaitIdle(long ms) {
  Table &t = table();
  std::unique_lock<std::mutex> lock(t.idleMutex);
  auto idle = [&t] { return t.running.load(std::memory_order_acquire) == 0; };
  if (ms < 0) {
    t.idle.wait(lock, idle);
    return true;
  }
  return t.idle.wait_for(lock, std::chrono::milliseconds(ms), idle);
}
