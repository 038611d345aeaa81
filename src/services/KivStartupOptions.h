// The start-up options: the first start of the library reads the configuration file once on its
// own, before the logger and the allocator run, for the memory manager's diagnostics words
// (kivMemSetOption), the instance accounting and name-table switches, the logger mode word
// (gKivLoggerMode) and the processor affinity mask.
//
// The file is the one that KivConfiguration::getStartupConfigPath finds for name (the same
// search and limit as the configuration's load), read by a plain streaming parse: the sections
// "MemoryManager", "Logger", "Debugger" and "General" are found at any depth inside elements
// that are not sections; names are compared case-sensitively and words matched as substrings.
// A file that is not well-formed is logged by the parse; the words read before the fault apply.
// No file: every word takes its default (diagnostics 0, switches off, the caller's logger mode
// or 130 for 0, affinity 0).
#ifndef KIV_SERVICES_KIVSTARTUPOPTIONS_H
#define KIV_SERVICES_KIVSTARTUPOPTIONS_H

#include <KivAPI.h>

#include <cstdint>

// Reads the options for name (may be null): sets the words above and the four exported memory
// counters to 0, and stores the affinity mask ("General"/"Processes", decimal, "-1" all bits,
// 0 when absent, not a number or too large) into *affinity (when not null). ignored is not used.
KIV_INTERNAL void kivReadStartupOptions(long ignored, long loggerMode, uint64_t *affinity,
                                        char const *name);

#endif
