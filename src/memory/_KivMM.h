// Memory handles: the native layer's only way to heap memory.
//
// A handle is a pointer-sized word, 0 the empty handle. A caller allocates a
// handle, locks it to get a pointer, unlocks it after use and frees it; every
// call names the caller's source file and line. With the checking heap off a
// handle is the block itself; with it on, calls run through the checking heap.
//
// Codes: KIV_MM_OK for success, KIV_MM_ERROR for a null argument or a failed
// operation.
#ifndef KIV_MEMORY_KIVMM_H
#define KIV_MEMORY_KIVMM_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

typedef uintptr_t KivMemHandle;

#define _KIV_MM_NULL_HANDLE ((KivMemHandle)0)
#define KIV_MM_OK 0L
#define KIV_MM_ERROR 0x8101L
static_assert(KIV_MM_OK == 0 && KIV_MM_ERROR == 0x8101L, "the memory family's codes");

KIV_INTERNAL long _KivMMAlloc(size_t size, KivMemHandle *out, int zero, char const *file,
                              long line);
KIV_INTERNAL long _KivMMAllocLocked(size_t size, KivMemHandle *out, void **pointer, int zero,
                                    char const *file, long line);
KIV_INTERNAL long _KivMMDup(KivMemHandle handle, KivMemHandle *out, char const *file, long line);
// The handle variable changes only on success; handle 0 allocates.
KIV_INTERNAL long _KivMMRealloc(size_t newSize, KivMemHandle *handle, char const *file, long line);
KIV_INTERNAL long _KivMMFree(KivMemHandle handle, char const *file, long line);
// Frees a handle whether locked or not, and sets the variable to 0.
KIV_INTERNAL void _KivMMFreeLocked(KivMemHandle *handle, char const *file, long line);
KIV_INTERNAL long _KivMMLock(KivMemHandle handle, void **pointer, char const *file, long line);
// The requested size; 0 on failure.
KIV_INTERNAL long _KivMMSize(KivMemHandle handle, size_t *size, char const *file, long line);
KIV_INTERNAL long _KivMMUnlock(KivMemHandle handle, char const *file, long line);

// Direct forms for callers that need no code.
KIV_INTERNAL KivMemHandle kivMMAllocDirect(size_t size, int zero);
KIV_INTERNAL void *kivMMAllocLockedDirect(size_t size, KivMemHandle *out, int zero);
KIV_INTERNAL KivMemHandle kivMMDupDirect(KivMemHandle handle);
KIV_INTERNAL KivMemHandle kivMMReallocDirect(KivMemHandle handle, size_t size);
KIV_INTERNAL void kivMMFreeDirect(KivMemHandle handle);
KIV_INTERNAL void *kivMMLockDirect(KivMemHandle handle);

// Byte copy beside the heap (overlapping ranges are allowed).
KIV_INTERNAL void kivMemCopy(void *destination, void const *source, size_t count);

#endif
