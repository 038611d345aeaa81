// The executable's and a loaded module's paths on Linux.
#include <link.h>
#include <unistd.h>

#include <cstring>

#include "native/_KivIO.h"
#include "services/KivConfigurationSystem.h"

namespace {

struct ModuleSearch {
  char const *baseName;
  char *out;
  size_t size;
  long code;
};

int onModule(struct dl_phdr_info *info, size_t, void *data) {
  ModuleSearch *s = static_cast<ModuleSearch *>(data);
  char const *path = info->dlpi_name;
  if (path == nullptr || path[0] == 0) return 0;
  char const *slash = std::strrchr(path, '/');
  char const *name = slash != nullptr ? slash + 1 : path;
  if (std::strcmp(name, s->baseName) != 0) return 0;
  size_t const n = std::strlen(path);
  if (n >= s->size) {
    s->code = KIV_IO_NAME_TOO_LONG;
  } else {
    std::memcpy(s->out, path, n + 1);
    s->code = KIV_IO_OK;
  }
  return 1;
}

}  // namespace

long kivConfigExecutablePath(char *out, size_t size) {
  if (out == nullptr || size == 0) return KIV_IO_ERROR;
  out[0] = 0;
  ssize_t const n = readlink("/proc/self/exe", out, size);
  if (n <= 0) {
    out[0] = 0;
    return KIV_IO_NOT_FOUND;
  }
  if (static_cast<size_t>(n) >= size) {
    out[0] = 0;
    return KIV_IO_NAME_TOO_LONG;
  }
  out[n] = 0;
  return KIV_IO_OK;
}

long kivConfigModulePath(char const *baseName, char *out, size_t size) {
  if (baseName == nullptr || out == nullptr || size == 0) return KIV_IO_ERROR;
  out[0] = 0;
  ModuleSearch search{baseName, out, size, KIV_IO_NOT_FOUND};
  dl_iterate_phdr(&onModule, &search);
  if (search.code != KIV_IO_OK) out[0] = 0;
  return search.code;
}
