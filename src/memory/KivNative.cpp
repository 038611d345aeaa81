// The exported size-prefixed heap. A block is a malloc block whose first
// 16 bytes hold its total size (user size + 16), so the user pointer keeps
// malloc's alignment; the caller's pointer is the address after the prefix.
#include <KivNative.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/KivLogSink.h"

int _gKivEnableMemCheck = 0;
uint32_t gKivMemOptions = 0;
uint32_t gKivMallocCount = 0;
uint32_t gKivFreeCount = 0;
uint32_t gKivTotalMallocSize = 0;
uint32_t gKivTotalFreeSize = 0;

namespace {

constexpr size_t kPrefix = 16;
// Larger requests fail before they reach the heap.
constexpr size_t kMaxUser = static_cast<size_t>(PTRDIFF_MAX) - kPrefix;
static_assert(kPrefix >= sizeof(size_t) && kPrefix % alignof(std::max_align_t) == 0,
              "the prefix keeps malloc's alignment");

// These three take different pointers: rawOf needs the caller's pointer, while totalOf and userOf
// need the start of the malloc block.
inline char *rawOf(void *user) { return static_cast<char *>(user) - kPrefix; }
inline size_t &totalOf(void *raw) { return *static_cast<size_t *>(raw); }
inline void *userOf(void *raw) { return static_cast<char *>(raw) + kPrefix; }

void *fail(char const *text) {
  kivLogLine(0, text);
  return nullptr;
}

}  // namespace

void *KivNativeMalloc(size_t size) {
  // Without this limit the addition below could wrap: SIZE_MAX + 16 would ask for 15 bytes.
  if (size > kMaxUser) return fail("::malloc() failed in KivNativeMalloc()");
  void *raw = std::malloc(size + kPrefix);
  if (!raw) return fail("::malloc() failed in KivNativeMalloc()");
  // For size 100 the prefix holds 116, and KivNativeSize subtracts the 16 again.
  totalOf(raw) = size + kPrefix;
  return userOf(raw);
}

void KivNativeFree(void *block) {
  if (block) std::free(rawOf(block));
}

size_t KivNativeSize(void *block) {
  if (!block) return 0;
  size_t total = totalOf(rawOf(block));
  // A stored total below the prefix size answers 0, as the subtraction would wrap to a huge value.
  return total < kPrefix ? 0 : total - kPrefix;
}

void *KivNativeDup(void *block) {
  if (!block) return nullptr;
  size_t total = totalOf(rawOf(block));
  void *raw = std::malloc(total);
  if (!raw) return fail("::malloc() failed in KivNativeDup()");
  // The copy starts at the prefix, so the new block gets its total along with the data.
  std::memcpy(raw, rawOf(block), total);
  return userOf(raw);
}

void *KivNativeRealloc(void *block, size_t size) {
  if (size > kMaxUser) return fail("::realloc() failed in KivNativeRealloc()");
  // A null block makes this a plain allocation. Size 0 still requests 16 bytes, so realloc does
  // not act as a free. On failure the old block stays valid and still belongs to the caller.
  void *raw = std::realloc(block ? rawOf(block) : nullptr, size + kPrefix);
  if (!raw) return fail("::realloc() failed in KivNativeRealloc()");
  totalOf(raw) = size + kPrefix;
  return userOf(raw);
}

void *KivNativeCalloc(size_t count, size_t size) {
  size_t bytes;
  // The product is checked before use: with 64-bit sizes, 2^33 times 2^31 would wrap to 0.
  if (__builtin_mul_overflow(count, size, &bytes) || bytes > kMaxUser)
    return fail("::malloc() failed in KivNativeCalloc()");
  void *raw = std::calloc(1, bytes + kPrefix);
  if (!raw) return fail("::malloc() failed in KivNativeCalloc()");
  totalOf(raw) = bytes + kPrefix;
  return userOf(raw);
}
