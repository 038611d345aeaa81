// The memory manager and the library's allocator.
//
// Every object of the library comes from kivAlloc, a plain heap allocation
// with malloc's alignment that answers null on failure and counts the object
// statistics (3 to 6). Classes take their operator new/delete from it with
// KIV_CLASS_ALLOCATOR; the global operators are left to the host.
#ifndef KIV_MEMORY_H
#define KIV_MEMORY_H

#include <KivAPI.h>

#include <cstddef>
#include <new>

// Raw library allocation: null on failure; size 0 gives a unique block.
KIV_EXTERN_C KIV_API void *kivAlloc(size_t size);
// Allocation aligned to `alignment` (a power of two); kivFree releases it.
KIV_EXTERN_C KIV_API void *kivAllocAligned(size_t size, size_t alignment);
// Releases a block of kivAlloc or kivAllocAligned; null does nothing.
KIV_EXTERN_C KIV_API void kivFree(void *block);

// Class-scope operator new/delete on the library's allocator. None of them
// throws: a failed allocation makes the new-expression answer null.
#define KIV_CLASS_ALLOCATOR                                                                        \
  static void *operator new(std::size_t n) noexcept { return ::kivAlloc(n); }                      \
  static void *operator new[](std::size_t n) noexcept { return ::kivAlloc(n); }                    \
  static void *operator new(std::size_t n, std::nothrow_t const &) noexcept {                      \
    return ::kivAlloc(n);                                                                          \
  }                                                                                                \
  static void *operator new[](std::size_t n, std::nothrow_t const &) noexcept {                    \
    return ::kivAlloc(n);                                                                          \
  }                                                                                                \
  static void *operator new(std::size_t n, std::align_val_t a) noexcept {                          \
    return ::kivAllocAligned(n, static_cast<std::size_t>(a));                                      \
  }                                                                                                \
  static void *operator new[](std::size_t n, std::align_val_t a) noexcept {                        \
    return ::kivAllocAligned(n, static_cast<std::size_t>(a));                                      \
  }                                                                                                \
  static void *operator new(std::size_t n, std::align_val_t a, std::nothrow_t const &) noexcept {  \
    return ::kivAllocAligned(n, static_cast<std::size_t>(a));                                      \
  }                                                                                                \
  static void *operator new[](std::size_t n, std::align_val_t a,                                   \
                              std::nothrow_t const &) noexcept {                                   \
    return ::kivAllocAligned(n, static_cast<std::size_t>(a));                                      \
  }                                                                                                \
  static void *operator new(std::size_t, void *place) noexcept { return place; }                   \
  static void *operator new[](std::size_t, void *place) noexcept { return place; }                 \
  static void operator delete(void *p) noexcept { ::kivFree(p); }                                  \
  static void operator delete[](void *p) noexcept { ::kivFree(p); }                                \
  static void operator delete(void *p, std::size_t) noexcept { ::kivFree(p); }                     \
  static void operator delete[](void *p, std::size_t) noexcept { ::kivFree(p); }                   \
  static void operator delete(void *p, std::nothrow_t const &) noexcept { ::kivFree(p); }          \
  static void operator delete[](void *p, std::nothrow_t const &) noexcept { ::kivFree(p); }        \
  static void operator delete(void *p, std::align_val_t) noexcept { ::kivFree(p); }                \
  static void operator delete[](void *p, std::align_val_t) noexcept { ::kivFree(p); }              \
  static void operator delete(void *p, std::size_t, std::align_val_t) noexcept { ::kivFree(p); }   \
  static void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { ::kivFree(p); } \
  static void operator delete(void *p, std::align_val_t, std::nothrow_t const &) noexcept {        \
    ::kivFree(p);                                                                                  \
  }                                                                                                \
  static void operator delete[](void *p, std::align_val_t, std::nothrow_t const &) noexcept {      \
    ::kivFree(p);                                                                                  \
  }                                                                                                \
  static void operator delete(void *, void *) noexcept {}                                          \
  static void operator delete[](void *, void *) noexcept {}

// The memory manager (a static class). init and destroy are counted per
// process: the first init starts it, the last destroy reports leaks.
class KIV_API KivMemory {
 public:
  KivMemory() = delete;
  static void init();
  static void destroy();
  // Statistic n, 1 to 6: 1 counted allocations, 2 counted frees, 3 object
  // allocations, 4 object frees, 5 object bytes allocated, 6 object bytes
  // freed (32-bit, wrapping). 0 for any other n.
  static unsigned long getStatistic(long n);
};

#endif
