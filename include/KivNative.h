// Exported native helpers: the size-prefixed plain heap for services and
// hosts, the memory words, and the sleep.
#ifndef KIV_NATIVE_H
#define KIV_NATIVE_H

#include <KivAPI.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Blocks that know their size. Each returns null on failure and logs
// "::malloc() failed in KivNativeMalloc()" (or the function's own text).
KIV_API void *KivNativeMalloc(size_t size);
// Frees a block of this family; null does nothing.
KIV_API void KivNativeFree(void *block);
// Resizes (allocates when block is null); on failure the old block stays.
KIV_API void *KivNativeRealloc(void *block, size_t size);
// count x size zeroed bytes; null when the product overflows.
KIV_API void *KivNativeCalloc(size_t count, size_t size);
// A copy of the whole block; null for null.
KIV_API void *KivNativeDup(void *block);
// The block's user size; 0 for null.
KIV_API size_t KivNativeSize(void *block);

// Native blocks need no locking: Lock answers the block, Unlock 0.
KIV_API void *KivNativeLock(void *block);
KIV_API long KivNativeUnlock(void *block);
// The allocator cannot be replaced: ignores its arguments and answers 1.
KIV_API long KivSetMemoryAllocatorFunc(void *, void *, void *);

// The calling thread sleeps ms milliseconds, counted in the low 16 bits of
// ms (so at most 65535 ms).
KIV_API void KivIOTimeDelay(long ms);

// The checking-heap switch (nonzero: memory handles run through the
// checking heap).
KIV_API extern int _gKivEnableMemCheck;
// For callers; the library neither reads nor writes it.
KIV_API extern uint32_t gKivMemOptions;
// Cleared by the start-up options reader; not otherwise changed by the library.
KIV_API extern uint32_t gKivMallocCount;
KIV_API extern uint32_t gKivFreeCount;
KIV_API extern uint32_t gKivTotalMallocSize;
KIV_API extern uint32_t gKivTotalFreeSize;

#ifdef __cplusplus
}
#endif

#endif
