// The system's part of the configuration: where the executable and a loaded module lie, the
// effective user's name, and replacing a file in one step. Each answers 0 or a file code
// (native/_KivIO.h); an output that does not fit is left empty with KIV_IO_NAME_TOO_LONG.
#ifndef KIV_SERVICES_KIVCONFIGURATIONSYSTEM_H
#define KIV_SERVICES_KIVCONFIGURATIONSYSTEM_H

#include <KivAPI.h>

#include <cstddef>

// The executable's path (/proc/self/exe).
KIV_INTERNAL long kivConfigExecutablePath(char *out, size_t size);
// The path of the first loaded module whose file name (the last component) is baseName;
// KIV_IO_NOT_FOUND when none is loaded.
KIV_INTERNAL long kivConfigModulePath(char const *baseName, char *out, size_t size);
// The name of the effective user.
KIV_INTERNAL long kivConfigUserName(char *out, size_t size);
// Replaces the file at path by length bytes: written to a new temporary file in the same
// folder (created exclusively, mode 0600), flushed to disk, then renamed over path. On failure
// path is unchanged and no temporary file is left.
KIV_INTERNAL long kivConfigReplaceFile(char const *path, void const *bytes, size_t length);

#endif
