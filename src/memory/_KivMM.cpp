// Memory handles on the plain heap. A block carries its requested size in a
// 16-byte prefix, so sizes are exact and user pointers keep malloc's alignment.
#include "memory/_KivMM.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = 16;

size_t &sizeOf(void *user) { return *reinterpret_cast<size_t *>(static_cast<char *>(user) - kPrefix); }

void *plainAlloc(size_t size, int zero) {
  if (size > SIZE_MAX - kPrefix) return nullptr;
  void *raw = zero ? std::calloc(1, size + kPrefix) : std::malloc(size + kPrefix);
  if (!raw) return nullptr;
  *static_cast<size_t *>(raw) = size;
  return static_cast<char *>(raw) + kPrefix;
}

void plainFree(void *user) {
  if (user) std::free(static_cast<char *>(user) - kPrefix);
}

void *plainRealloc(void *user, size_t size) {
  if (!user) return plainAlloc(size, 0);
  if (size > SIZE_MAX - kPrefix) return nullptr;
  void *raw = std::realloc(static_cast<char *>(user) - kPrefix, size + kPrefix);
  if (!raw) return nullptr;
  *static_cast<size_t *>(raw) = size;
  return static_cast<char *>(raw) + kPrefix;
}

inline KivMemHandle toHandle(void *p) { return reinterpret_cast<KivMemHandle>(p); }
inline void *toPointer(KivMemHandle h) { return reinterpret_cast<void *>(h); }

}  // namespace

long _KivMMAlloc(size_t size, KivMemHandle *out, int zero, char const *, long) {
  if (!out) return KIV_MM_ERROR;
  *out = toHandle(plainAlloc(size, zero));
  return *out ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMAllocLocked(size_t size, KivMemHandle *out, void **pointer, int zero, char const *file,
                       long line) {
  if (!out || !pointer) {
    if (out) *out = 0;
    if (pointer) *pointer = nullptr;
    return KIV_MM_ERROR;
  }
  long code = _KivMMAlloc(size, out, zero, file, line);
  *pointer = toPointer(*out);
  return code;
}

long _KivMMDup(KivMemHandle handle, KivMemHandle *out, char const *, long) {
  if (!out) return KIV_MM_ERROR;
  *out = 0;
  if (!handle) return KIV_MM_ERROR;
  size_t size = sizeOf(toPointer(handle));
  void *copy = plainAlloc(size, 0);
  if (!copy) return KIV_MM_ERROR;
  std::memcpy(copy, toPointer(handle), size);
  *out = toHandle(copy);
  return KIV_MM_OK;
}

long _KivMMRealloc(size_t newSize, KivMemHandle *handle, char const *, long) {
  if (!handle) return KIV_MM_ERROR;
  void *p = plainRealloc(toPointer(*handle), newSize);
  if (!p) return KIV_MM_ERROR;
  *handle = toHandle(p);
  return KIV_MM_OK;
}

long _KivMMFree(KivMemHandle handle, char const *, long) {
  plainFree(toPointer(handle));
  return KIV_MM_OK;
}

void _KivMMFreeLocked(KivMemHandle *handle, char const *, long) {
  if (!handle) return;
  plainFree(toPointer(*handle));
  *handle = 0;
}

long _KivMMLock(KivMemHandle handle, void **pointer, char const *, long) {
  if (!pointer) return KIV_MM_ERROR;
  *pointer = toPointer(handle);
  return handle ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMSize(KivMemHandle handle, size_t *size, char const *, long) {
  if (!size) return KIV_MM_ERROR;
  *size = handle ? sizeOf(toPointer(handle)) : 0;
  return handle ? KIV_MM_OK : KIV_MM_ERROR;
}

long _KivMMUnlock(KivMemHandle, char const *, long) { return KIV_MM_OK; }

KivMemHandle kivMMAllocDirect(size_t size, int zero) { return toHandle(plainAlloc(size, zero)); }

void *kivMMAllocLockedDirect(size_t size, KivMemHandle *out, int zero) {
  void *p = plainAlloc(size, zero);
  if (out) *out = toHandle(p);
  return p;
}

KivMemHandle kivMMDupDirect(KivMemHandle handle) {
  KivMemHandle out = 0;
  _KivMMDup(handle, &out, nullptr, 0);
  return out;
}

KivMemHandle kivMMReallocDirect(KivMemHandle handle, size_t size) {
  return toHandle(plainRealloc(toPointer(handle), size));
}

void kivMMFreeDirect(KivMemHandle handle) { plainFree(toPointer(handle)); }

void *kivMMLockDirect(KivMemHandle handle) { return toPointer(handle); }

void kivMemCopy(void *destination, void const *source, size_t count) {
  if (count) std::memmove(destination, source, count);
}
