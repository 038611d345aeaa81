// The memory family's platform calls: the C library's block sizes and
// aligned blocks (inline: the allocator calls them on every block), the
// allocator's fork-safe list lock, process IDs, the checking heap's report
// file and its caller traces.
#ifndef KIV_MEMORY_KIVMEMORYLINUX_H
#define KIV_MEMORY_KIVMEMORYLINUX_H

#include <KivAPI.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// The usable size of a block of malloc (at least what was asked for).
inline size_t kivMemUsableSize(void *block) { return malloc_usable_size(block); }
// A block of size bytes at a multiple of alignment (a power of two, at least
// the size of a pointer), freed by free(); null on failure.
inline void *kivMemAlignedBlock(size_t size, size_t alignment) {
  void *p = nullptr;
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

// The lock of the allocator's list of per-thread counts. A forked child gets
// it free, whichever thread of the parent held it.
KIV_INTERNAL void kivMemCountsLock();
KIV_INTERNAL void kivMemCountsUnlock();

// The calling process's ID, and whether process pid no longer exists.
KIV_INTERNAL uint32_t kivMemProcessId();
KIV_INTERNAL bool kivMemProcessGone(uint32_t pid);

// Descriptors: the report file, opened for appending (created mode 0600, no
// symbolic link followed, closed on exec); -1 when it cannot be opened.
KIV_INTERNAL int kivMemFileOpenAppend(char const *name);
// An exclusive lock on the file, waiting at most waitMs; 0 when held, else
// the error number.
KIV_INTERNAL int kivMemFileLock(int fd, long waitMs);
// Lets go of the lock and closes the descriptor.
KIV_INTERNAL void kivMemFileUnlockClose(int fd);
// Writes all of data (retrying after signals); stops at an error.
KIV_INTERNAL void kivMemFileWrite(int fd, char const *data, size_t length);
constexpr int kivMemStderr = 2;

// The local time now; 0 when done, else the error number.
KIV_INTERNAL int kivMemLocalTime(std::tm *out);

// Up to count return addresses of the calling thread's stack, innermost
// first; answers how many were written.
KIV_INTERNAL int kivMemBacktrace(void **frames, int count);
// The dynamic symbol that holds address: its name and start address. 0 when
// found, else KIV_MM_ERROR.
KIV_INTERNAL long kivMemSymbolOf(void const *address, char const **name, uintptr_t *start);

#endif
