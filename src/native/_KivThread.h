// Native threads and synchronisation: lock semaphores, thread control
// blocks, named mutexes, named shared memory and dynamic libraries.
//
// Every function answers 0 or a code of its family and gives its results
// through out-arguments.
#ifndef KIV_NATIVE_KIVTHREAD_H
#define KIV_NATIVE_KIVTHREAD_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

#include "memory/_KivMM.h"

// Codes.
#define KIV_NATIVE_OK 0L
#define KIV_ERR_NULL_ARGUMENT KIV_MM_ERROR  // null argument, memory-handle failure
#define KIV_ERR_LOCK_FAILED 0x8601L         // lock semaphore or mutex operation failed
#define KIV_ERR_MUTEX_EXISTS 0x8602L        // a named mutex of that name exists
#define KIV_ERR_MUTEX_CLOSE 0x8604L         // closing a mutex failed
#define KIV_ERR_SEM_WAIT 0x8605L            // lock-semaphore wait failed or timed out
#define KIV_ERR_MUTEX_CREATE 0x8606L        // creating a mutex failed
#define KIV_ERR_MUTEX_OPEN 0x8607L          // opening a mutex failed
#define KIV_ERR_MUTEX_TIMEOUT 0x8608L       // mutex wait timed out
#define KIV_ERR_MUTEX_NO_NUMBER 0x860BL     // mutex opened without a number
#define KIV_ERR_THREAD_CREATE 0x8700L       // creating a thread failed, or no start routine
#define KIV_ERR_THREAD_BAD_BLOCK 0x8701L    // not a live thread block
#define KIV_ERR_LIBRARY 0x8A01L             // a library operation failed
#define KIV_ERR_NMEM_EXISTS 0x8B01L         // named shared memory exists already
#define KIV_ERR_NMEM_CREATE 0x8B02L         // creating, opening or mapping it failed
#define KIV_ERR_NMEM_CLOSE 0x8B03L          // unmapping or closing it failed

// The numbers reach callers and logs: pinned here, named everywhere else.
static_assert(KIV_ERR_LOCK_FAILED == 0x8601L && KIV_ERR_MUTEX_EXISTS == 0x8602L &&
                  KIV_ERR_MUTEX_CLOSE == 0x8604L && KIV_ERR_SEM_WAIT == 0x8605L &&
                  KIV_ERR_MUTEX_CREATE == 0x8606L && KIV_ERR_MUTEX_OPEN == 0x8607L &&
                  KIV_ERR_MUTEX_TIMEOUT == 0x8608L && KIV_ERR_MUTEX_NO_NUMBER == 0x860BL &&
                  KIV_ERR_THREAD_CREATE == 0x8700L && KIV_ERR_THREAD_BAD_BLOCK == 0x8701L &&
                  KIV_ERR_LIBRARY == 0x8A01L && KIV_ERR_NMEM_EXISTS == 0x8B01L &&
                  KIV_ERR_NMEM_CREATE == 0x8B02L && KIV_ERR_NMEM_CLOSE == 0x8B03L,
              "the thread, mutex, library and shared-memory codes");

// ---------------------------------------------------------------------------
// Lock semaphores: process-local counting semaphores used as locks. A handle
// is a word, 0 for none. Each call takes a pointer to the handle variable;
// a null pointer (or a variable holding 0) answers KIV_ERR_NULL_ARGUMENT.
typedef uintptr_t KivSemHandle;

// Creates one with count 1 into *h (KIV_ERR_LOCK_FAILED on failure, *h stays 0).
KIV_INTERNAL long kivLocalSemCreate(KivSemHandle *h);
// Closes it and sets *h to 0.
KIV_INTERNAL long kivLocalSemClose(KivSemHandle *h);
// Waits up to ms milliseconds (-1: no limit, 0: try); 0 when acquired,
// KIV_ERR_SEM_WAIT on time-out or failure. Signals do not cut the wait short.
KIV_INTERNAL long kivLocalSemWait(KivSemHandle *h, long ms);
// Adds one count; KIV_ERR_LOCK_FAILED on failure.
KIV_INTERNAL long kivLocalSemRelease(KivSemHandle *h);
// Creates one; with flag 0 it is acquired at once (its count stands at 0).
KIV_INTERNAL long kivProcessSemInit(KivSemHandle *sem, int flag);

// ---------------------------------------------------------------------------
// Thread control blocks. A handle names a block through a process-wide table
// (an index and a generation), so calls on a destroyed block, or a second
// destroy, answer KIV_ERR_THREAD_BAD_BLOCK and touch nothing. 0 is no handle.
typedef uintptr_t KivThreadHandle;

// The start routine runs on the new thread with the block's handle and the
// three argument words; the pre-start hook (optional) runs before it.
typedef void (*KivThreadStartFunc)(KivThreadHandle block, uintptr_t a1, uintptr_t a2, uintptr_t a3);
typedef void (*KivThreadHookFunc)(KivThreadHandle block);

// Create flags.
#define KIV_THREAD_FLAG_OR_VALUE 4L      // value writes are ORed in
#define KIV_THREAD_FLAG_AUTO_DESTROY 8L  // the block goes when the thread ends
#define KIV_THREAD_FLAG_NO_LOCK 16L      // accepted; changes nothing observable

// Command bits used by the thread classes (the block starts with 1).
#define KIV_THREAD_CMD_RUN 1L
#define KIV_THREAD_CMD_SUSPEND 2L
#define KIV_THREAD_CMD_STOP 4L

// Values: 16 when created; 1 while running and 8 when ended (set by callers
// and by the trampoline).
#define KIV_THREAD_VALUE_CREATED 16L
#define KIV_THREAD_VALUE_RUNNING 1L
#define KIV_THREAD_VALUE_ENDED 8L

// Longest stored name (the library's own record); the OS name is the first 15.
#define KIV_THREAD_NAME_MAX 23

// Starts a detached thread. *out is cleared first; no start routine answers
// KIV_ERR_THREAD_CREATE. stackSize 0 is recorded as 8192; the real stack is at least
// 256 KiB, page-rounded. name may be null (no name); longer names keep 23.
KIV_INTERNAL long _KivThreadCreate(KivThreadHandle *out, long flags, char const *name,
                                   KivThreadStartFunc start, KivThreadHookFunc hook, long stackSize,
                                   uintptr_t a1, uintptr_t a2, uintptr_t a3);
KIV_INTERNAL long _KivThreadGetValue(KivThreadHandle h, long *out);
// Stores v, or ORs it in with create flag 4.
KIV_INTERNAL long _KivThreadSetValue(KivThreadHandle h, long v);
// Reads the command bits and clears them in one step.
KIV_INTERNAL long _KivThreadGetCommand(KivThreadHandle h, long *out);
// ORs bits into the command word.
KIV_INTERNAL long _KivThreadSendCommand(KivThreadHandle h, long bits);
KIV_INTERNAL long _KivThreadGetCreateFlags(KivThreadHandle h, long *out);
// The stored name (up to 23 characters and a 0) into out[24].
KIV_INTERNAL long _KivThreadGetName(KivThreadHandle h, char *out);
// The stack size as requested (8192 for 0).
KIV_INTERNAL long _KivThreadGetStackSize(KivThreadHandle h, long *out);
// Takes the handle from *h (which becomes 0) and frees the block; the memory
// goes once the thread has also left the trampoline. A handle already gone
// answers KIV_ERR_THREAD_BAD_BLOCK.
KIV_INTERNAL long _KivThreadDestroy(KivThreadHandle *h);

// Number of threads of this layer that have not yet left their trampoline.
KIV_INTERNAL long kivThreadRunningCount();
// Waits until that number is 0, up to ms milliseconds (-1: no limit);
// whether it reached 0.
KIV_INTERNAL bool kivThreadWaitIdle(long ms);

// ---------------------------------------------------------------------------
// Named mutexes, shared between processes: number n lives in the POSIX
// shared-memory segment "/TQV_MUTEX_%08X" (mode 0600) holding a robust,
// recursive, process-shared mutex. Number 0 makes a private unnamed mutex.
// The last user's close unlinks the segment. A handle is a word, 0 none.
typedef uintptr_t KivMutexHandle;

// Creates it, owned by the caller unless initiallyFree. A name in use answers
// KIV_ERR_MUTEX_EXISTS and leaves *out 0; other failures KIV_ERR_MUTEX_CREATE.
KIV_INTERNAL long kivMutexCreate(uint32_t number, int initiallyFree, KivMutexHandle *out);
// Opens an existing one: KIV_ERR_MUTEX_NO_NUMBER for number 0, KIV_ERR_MUTEX_OPEN when it does not
// exist.
KIV_INTERNAL long kivMutexOpen(uint32_t number, KivMutexHandle *out);
// By segment name, for mutexes that other tools also open by name: the name
// is a leading '/' (added when missing) and 1 to 200 of A-Z a-z 0-9 _ . -;
// another name answers KIV_ERR_MUTEX_CREATE (create) or KIV_ERR_MUTEX_OPEN (open). Codes as above.
KIV_INTERNAL long kivMutexCreateNamed(char const *name, int initiallyFree, KivMutexHandle *out);
KIV_INTERNAL long kivMutexOpenNamed(char const *name, KivMutexHandle *out);
// 0 or KIV_ERR_MUTEX_CLOSE; *h becomes 0 either way.
KIV_INTERNAL long kivMutexClose(KivMutexHandle *h);
// ms -1 waits without limit, 0 tries. 0 when acquired (also when the previous
// owner died holding it), KIV_ERR_MUTEX_TIMEOUT on time-out, KIV_ERR_LOCK_FAILED otherwise.
// Recursive.
KIV_INTERNAL long kivMutexWait(KivMutexHandle *h, long ms);
// 0 or KIV_ERR_LOCK_FAILED (also when the caller does not hold it).
KIV_INTERNAL long kivMutexRelease(KivMutexHandle *h);

// ---------------------------------------------------------------------------
// Named shared memory: number n is the segment "/TQVNMEM_%08X" (mode 0600),
// mapped whole for reading and writing. The last user's close unlinks it.
typedef uintptr_t KivNamedMemHandle;

// A zero-filled block of size bytes; KIV_ERR_NMEM_EXISTS when the name exists already,
// KIV_ERR_NMEM_CREATE on other failures (size 0 included).
KIV_INTERNAL long kivNamedMemoryCreate(size_t size, uint32_t number, KivNamedMemHandle *mapping,
                                       void **view);
// Maps the existing block whole; KIV_ERR_NMEM_CREATE when it fails.
KIV_INTERNAL long kivNamedMemoryOpen(uint32_t number, KivNamedMemHandle *mapping, void **view);
// By segment name, with the rules of kivMutexCreateNamed.
KIV_INTERNAL long kivNamedMemoryCreateNamed(char const *name, size_t size,
                                            KivNamedMemHandle *mapping, void **view);
KIV_INTERNAL long kivNamedMemoryOpenNamed(char const *name, KivNamedMemHandle *mapping,
                                          void **view);
// The mapped size in bytes (0 for no mapping).
KIV_INTERNAL size_t kivNamedMemorySize(KivNamedMemHandle mapping);
// Unmaps and closes; KIV_ERR_NMEM_CLOSE when either step fails. Both variables become 0.
KIV_INTERNAL long kivNamedMemoryClose(KivNamedMemHandle *mapping, void **view);

// ---------------------------------------------------------------------------
// Dynamic libraries: dlopen(RTLD_NOW | RTLD_LOCAL), dlsym, dlclose. Failures
// answer KIV_ERR_LIBRARY and log the loader's message (at warning level).
typedef void *KivModule;
typedef void (*KivProcAddress)();

KIV_INTERNAL long kivLibraryLoad(char const *name, KivModule *out);
KIV_INTERNAL long kivLibraryFree(KivModule module);
KIV_INTERNAL long kivLibraryGetProc(KivModule module, char const *name, KivProcAddress *out);

// The same with options: KIV_LIBRARY_NODELETE keeps a loaded library mapped
// after its last free (RTLD_NODELETE), KIV_LIBRARY_QUIET logs nothing on
// failure. The loader's message of a failure is copied into message (size
// bytes with the terminator, cut to fit; message may be null), "" on
// success.
#define KIV_LIBRARY_NODELETE 1L
#define KIV_LIBRARY_QUIET 2L
KIV_INTERNAL long kivLibraryLoadEx(char const *name, long options, KivModule *out, char *message,
                                   size_t size);
KIV_INTERNAL long kivLibraryGetProcEx(KivModule module, char const *name, long options,
                                      KivProcAddress *out, char *message, size_t size);
// The folder of the loaded module (shared library or executable) that
// holds this code, without a trailing '/' ("" for the root), into out
// (size bytes with the terminator). KIV_ERR_LIBRARY when it cannot be told
// or does not fit.
KIV_INTERNAL long kivLibraryOwnFolder(char *out, size_t size);

#endif
