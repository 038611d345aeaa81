// The process-global tables are internal to the library; code inside the
// source tree includes "core/KivGlobals.h". This header forwards to it there
// and declares nothing for hosts.
#ifndef KIV_GLOBALS_H
#define KIV_GLOBALS_H

#if __has_include("core/KivGlobals.h")
#include "core/KivGlobals.h"
#endif

#endif
