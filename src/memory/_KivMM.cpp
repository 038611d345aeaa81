// Memory handles. With the checking heap off a handle is a plain heap block
// that carries its requested size in a 16-byte prefix, so sizes are exact and
// user pointers keep malloc's alignment; with it on every call goes to the
// checking heap (_KivMemoryTest.cpp).
//
// The entry points are where caller traces begin: each takes its trace itself,
// two frames above the trace routine (its own frame and the routine's).
#include "memory/_KivMM.h"

#include <KivNative.h>

#include <cstdlib>
#include <cstring>

#include "memory/_KivMemoryTest.h"

namespace {

constexpr size_t kPrefix = 16;
// A plain block always has room for the checking heap's magic word, so that a
// plain handle given to the checking heap is recognised without reading past it.
constexpr size_t kMinData = 4;
constexpr int kTraceSkip = 2;

// Read anew on each call, so the entry points hold no mode of their own.
inline bool checking() { return __atomic_load_n(&_gKivEnableMemCheck, __ATOMIC_RELAXED) != 0; }

// Must be inlined: a frame of its own would make kTraceSkip one too few, and traces would then
// begin inside the entry point.
inline char *traceHere() __attribute__((always_inline));
inline char *traceHere() {
  return kiv::memTestTracesOn() ? kiv::memTestCaptureTrace(kTraceSkip) : nullptr;
}

// Valid only for blocks made by plainAlloc or plainRealloc, which write the requested size at the
// start of the prefix.
size_t &sizeOf(void *user) {
  return *reinterpret_cast<size_t *>(static_cast<char *>(user) - kPrefix);
}

void *plainAlloc(size_t size, int zero) {
  // Refuses sizes whose sum with the prefix could wrap; a wrapped sum would give a tiny block.
  if (size > SIZE_MAX - kPrefix - kMinData) return nullptr;
  // Size 1 allocates 20 bytes but records 1. Size 0 also allocates 20, so it yields a real,
  // non-null block of recorded size 0.
  size_t bytes = kPrefix + (size < kMinData ? kMinData : size);
  void *raw = zero ? std::calloc(1, bytes) : std::malloc(bytes);
  if (!raw) return nullptr;
  *static_cast<size_t *>(raw) = size;
  return static_cast<char *>(raw) + kPrefix;
}

void plainFree(void *user) {
  if (user) std::free(static_cast<char *>(user) - kPrefix);
}

// Grows or shrinks the block with its prefix, which realloc carries along and which then gets the
// new size. Bytes added by growth are not zeroed. On failure null comes back and the old block is
// untouched.
void *plainRealloc(void *user, size_t size) {
  if (!user) return plainAlloc(size, 0);
  if (size > SIZE_MAX - kPrefix - kMinData) return nullptr;
  size_t bytes = kPrefix + (size < kMinData ? kMinData : size);
  void *raw = std::realloc(static_cast<char *>(user) - kPrefix, bytes);
  if (!raw) return nullptr;
  *static_cast<size_t *>(raw) = size;
  return static_cast<char *>(raw) + kPrefix;
}

void *plainDup(void *user) {
  if (!user) return nullptr;
  // The recorded size is what was asked for, so padding up to kMinData is not copied.
  size_t size = sizeOf(user);
  void *copy = plainAlloc(size, 0);
  if (copy) std::memcpy(copy, user, size);
  return copy;
}

inline KivMemHandle toHandle(void *p) { return reinterpret_cast<KivMemHandle>(p); }
inline void *toPointer(KivMemHandle h) { return reinterpret_cast<void *>(h); }

}  // namespace

long _KivMMAlloc(size_t size, KivMemHandle *out, int zero, char const *file, long line) {
  if (!out) return KIV_MM_ERROR;
  if (checking())
    return kiv::memTestAlloc(size, out, nullptr, zero, kiv::kMemTestOpAlloc, file, line,
                             traceHere());
  *out = toHandle(plainAlloc(size, zero));
  // In plain mode a failure leaves 0 in *out, never an old value.
  return *out ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMAllocLocked(size_t size, KivMemHandle *out, void **pointer, int zero, char const *file,
                       long line) {
  // Whichever result the caller did supply is cleared, so a rejected call leaves no stale handle
  // or pointer behind.
  if (!out || !pointer) {
    if (out) *out = 0;
    if (pointer) *pointer = nullptr;
    return KIV_MM_ERROR;
  }
  if (checking())
    return kiv::memTestAlloc(size, out, pointer, zero, kiv::kMemTestOpAllocLocked, file, line,
                             traceHere());
  *pointer = plainAlloc(size, zero);
  *out = toHandle(*pointer);
  return *out ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMDup(KivMemHandle handle, KivMemHandle *out, char const *file, long line) {
  if (!out) return KIV_MM_ERROR;
  if (checking()) return kiv::memTestDup(handle, out, file, line, traceHere());
  *out = toHandle(plainDup(toPointer(handle)));
  // A null handle also ends here: plainDup gives null, so *out is 0 and the answer is an error.
  return *out ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMRealloc(size_t newSize, KivMemHandle *handle, char const *file, long line) {
  if (!handle) return KIV_MM_ERROR;
  if (checking()) return kiv::memTestRealloc(newSize, handle, file, line, traceHere());
  // The result goes to a local first: if it is null, *handle must keep naming the old block, which
  // is still allocated.
  void *p = plainRealloc(toPointer(*handle), newSize);
  if (!p) return KIV_MM_ERROR;
  *handle = toHandle(p);
  return KIV_MM_OK;
}

long _KivMMFree(KivMemHandle handle, char const *file, long line) {
  if (checking()) return kiv::memTestFree(handle, file, line);
  // A null handle is accepted and answers KIV_MM_OK. The file and line serve only the checking
  // heap.
  plainFree(toPointer(handle));
  return KIV_MM_OK;
}

// Takes the handle by address and zeroes it in both modes, so a repeated plain-mode call on the
// same variable frees nothing.
void _KivMMFreeLocked(KivMemHandle *handle, char const *file, long line) {
  if (!handle) return;
  if (checking())
    kiv::memTestFreeLocked(*handle, file, line);
  else
    plainFree(toPointer(*handle));
  *handle = 0;
}

long _KivMMLock(KivMemHandle handle, void **pointer, char const *file, long line) {
  if (!pointer) return KIV_MM_ERROR;
  if (checking()) return kiv::memTestLock(handle, pointer, file, line);
  *pointer = toPointer(handle);
  // A null handle stores a null pointer and reports the error.
  return handle ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMSize(KivMemHandle handle, size_t *size, char const *file, long line) {
  if (!size) return KIV_MM_ERROR;
  if (checking()) return kiv::memTestSize(handle, size, file, line);
  *size = handle ? sizeOf(toPointer(handle)) : 0;
  return handle ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMUnlock(KivMemHandle handle, char const *file, long line) {
  if (checking()) return kiv::memTestUnlock(handle, file, line);
  // Plain locking keeps no count and plain handles are the addresses themselves, so there is
  // nothing to undo.
  return KIV_MM_OK;
}

KivMemHandle kivMMAllocDirect(size_t size, int zero) {
  KivMemHandle out = 0;
  if (checking()) {
    // The code is dropped; out starts at 0, so a call that leaves it alone answers 0.
    kiv::memTestAlloc(size, &out, nullptr, zero, kiv::kMemTestOpAlloc, nullptr, 0, traceHere());
    return out;
  }
  return toHandle(plainAlloc(size, zero));
}

void *kivMMAllocLockedDirect(size_t size, KivMemHandle *out, int zero) {
  KivMemHandle handle = 0;
  void *p = nullptr;
  if (checking())
    kiv::memTestAlloc(size, &handle, &p, zero, kiv::kMemTestOpAllocLocked, nullptr, 0, traceHere());
  else
    handle = toHandle(p = plainAlloc(size, zero));
  // The handle is optional here. In plain mode the returned pointer has the same value, so nothing
  // is lost without it.
  if (out) *out = handle;
  return p;
}

KivMemHandle kivMMDupDirect(KivMemHandle handle) {
  KivMemHandle out = 0;
  if (checking()) {
    kiv::memTestDup(handle, &out, nullptr, 0, traceHere());
    return out;
  }
  return toHandle(plainDup(toPointer(handle)));
}

KivMemHandle kivMMReallocDirect(KivMemHandle handle, size_t size) {
  if (checking()) {
    KivMemHandle h = handle;
    // The checking heap updates the copy h, and failure answers 0. The caller's own handle
    // variable is not changed, so it must take over the result on success.
    return kiv::memTestRealloc(size, &h, nullptr, 0, traceHere()) == KIV_MM_OK ? h : 0;
  }
  // Answers 0 on failure while the old block stays allocated; overwriting the only copy of the
  // handle with that 0 would leak it.
  return toHandle(plainRealloc(toPointer(handle), size));
}

void kivMMFreeDirect(KivMemHandle handle) {
  if (checking())
    kiv::memTestFreeLocked(handle, nullptr, 0);
  else
    plainFree(toPointer(handle));
}

void *kivMMLockDirect(KivMemHandle handle) {
  if (!checking()) return toPointer(handle);
  void *p = nullptr;
  kiv::memTestLock(handle, &p, nullptr, 0);
  return p;
}

void kivMemCopy(void *destination, void const *source, size_t count) {
  // memmove allows the ranges to overlap. The test lets null pointers through when count is 0.
  if (count) std::memmove(destination, source, count);
}
