// Dynamic libraries through the dynamic loader.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "core/KivLogSink.h"
#include "native/_KivThread.h"

namespace {

// Copies the loader's pending message (or "unknown error") into message.
char const *takeLoaderError(char *message, size_t size) {
  char const *text = dlerror();
  if (text == nullptr) text = "unknown error";
  if (message != nullptr && size > 0) {
    size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(message, text, n);
    message[n] = '\0';
  }
  return text;
}

void clearMessage(char *message, size_t size) {
  if (message != nullptr && size > 0) message[0] = '\0';
}

void logLoaderError(char const *what, char const *name, char const *text) {
  kivLogf(1, "%s failed for \"%s\": %s", what, name ? name : "(null)", text);
}

}  // namespace

long kivLibraryLoadEx(char const *name, long options, KivModule *out, char *message, size_t size) {
  clearMessage(message, size);
  if (!out) return KIV_ERR_LIBRARY;
  *out = nullptr;
  if (!name || !*name) return KIV_ERR_LIBRARY;
  int flags = RTLD_NOW | RTLD_LOCAL;
  if (options & KIV_LIBRARY_NODELETE) flags |= RTLD_NODELETE;
  void *module = dlopen(name, flags);
  if (!module) {
    char const *text = takeLoaderError(message, size);
    if (!(options & KIV_LIBRARY_QUIET)) logLoaderError("Loading a library", name, text);
    return KIV_ERR_LIBRARY;
  }
  *out = module;
  return KIV_NATIVE_OK;
}

long kivLibraryLoad(char const *name, KivModule *out) {
  return kivLibraryLoadEx(name, 0, out, nullptr, 0);
}

long kivLibraryFree(KivModule module) {
  if (!module) return KIV_ERR_LIBRARY;
  if (dlclose(module) != 0) {
    logLoaderError("Freeing a library", nullptr, takeLoaderError(nullptr, 0));
    return KIV_ERR_LIBRARY;
  }
  return KIV_NATIVE_OK;
}

long kivLibraryGetProcEx(KivModule module, char const *name, long options, KivProcAddress *out,
                         char *message, size_t size) {
  clearMessage(message, size);
  if (!out) return KIV_ERR_LIBRARY;
  *out = nullptr;
  if (!module || !name) return KIV_ERR_LIBRARY;
  dlerror();
  void *symbol = dlsym(module, name);
  if (!symbol) {
    char const *text = takeLoaderError(message, size);
    if (!(options & KIV_LIBRARY_QUIET)) logLoaderError("Looking up a function", name, text);
    return KIV_ERR_LIBRARY;
  }
  *out = reinterpret_cast<KivProcAddress>(symbol);
  return KIV_NATIVE_OK;
}

long kivLibraryGetProc(KivModule module, char const *name, KivProcAddress *out) {
  return kivLibraryGetProcEx(module, name, 0, out, nullptr, 0);
}

long kivLibraryOwnFolder(char *out, size_t size) {
  if (!out || size == 0) return KIV_ERR_LIBRARY;
  out[0] = '\0';
  Dl_info info;
  if (dladdr(reinterpret_cast<void const *>(&kivLibraryOwnFolder), &info) == 0 ||
      info.dli_fname == nullptr)
    return KIV_ERR_LIBRARY;
  char const *path = info.dli_fname;
  char exe[PATH_MAX];
  if (path[0] != '/') {
    // The executable itself: its name as started may be relative.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return KIV_ERR_LIBRARY;
    exe[n] = '\0';
    path = exe;
  }
  char const *slash = std::strrchr(path, '/');
  if (slash == nullptr) return KIV_ERR_LIBRARY;  // no folder to tell
  size_t n = static_cast<size_t>(slash - path);
  if (n >= size) return KIV_ERR_LIBRARY;
  std::memcpy(out, path, n);
  out[n] = '\0';
  return KIV_NATIVE_OK;
}
