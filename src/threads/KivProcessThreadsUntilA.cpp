// TEMPORARY (helper B, untracked): link stand-ins until the threads layer
// defines them.
#include "core/KivProcessUpper.h"
void kivProcessThreadsInit() {}
void kivProcessThreadsStop() {}
void kivProcessThreadsDestroy() {}
void kivThreadSetError(char const *, char const *, long) {}
