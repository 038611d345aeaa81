// The system calls of the record writer (KivLogSinkPosix.cpp), behind
// portable types: descriptors are ints, errors the system's error numbers.
#ifndef KIV_CORE_LOG_SINK_SYSTEM_H
#define KIV_CORE_LOG_SINK_SYSTEM_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

// The standard error descriptor.
KIV_INTERNAL int kivLogSysStderr();
// Whether a write to fd can raise SIGPIPE (a pipe or a socket).
KIV_INTERNAL bool kivLogSysMayBreak(int fd);
// Writes all n bytes: resumes after signals and short writes, waits while
// the descriptor would block. A reader that left (EPIPE) answers EPIPE; when
// mayBreak is set no SIGPIPE reaches the process. Answers 0 or the error
// number.
KIV_INTERNAL int kivLogSysWrite(int fd, char const *data, size_t n, bool mayBreak);
// Opens path for appending (created with mode 0600, never through a
// symbolic link, closed on exec): 0 and *fd, or the error number.
KIV_INTERNAL int kivLogSysOpen(char const *path, int *fd);
KIV_INTERNAL void kivLogSysClose(int fd);
// The writer's lock: a leaf lock that stays usable in a forked child.
KIV_INTERNAL void kivLogSysLock();
KIV_INTERNAL void kivLogSysUnlock();
// Wall-clock seconds and milliseconds.
KIV_INTERNAL void kivLogSysNow(int64_t *seconds, int *milliseconds);
// "YYYY-MM-DD HH:MM:SS" of the local time of seconds into out[20].
KIV_INTERNAL void kivLogSysLocalTime(int64_t seconds, char *out);
// The process ID, the calling thread's system ID, and a number that changes
// in every forked child (so that cached IDs are read again there).
KIV_INTERNAL long kivLogSysPid();
KIV_INTERNAL long kivLogSysTid();
KIV_INTERNAL uint32_t kivLogSysForkGeneration();
// An environment variable (null in a set-user-ID process or when unset).
KIV_INTERNAL char const *kivLogSysEnv(char const *name);
// The text of an error number.
KIV_INTERNAL void kivLogSysErrorText(int error, char *out, size_t size);

#endif
