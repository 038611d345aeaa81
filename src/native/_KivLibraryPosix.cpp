// Dynamic libraries through the dynamic loader.
#include <dlfcn.h>

#include "core/KivLogSink.h"
#include "native/_KivThread.h"

namespace {

void logLoaderError(char const *what, char const *name) {
  char const *message = dlerror();
  kivLogf(1, "%s failed for \"%s\": %s", what, name ? name : "(null)",
          message ? message : "unknown error");
}

}  // namespace

long kivLibraryLoad(char const *name, KivModule *out) {
  if (!out) return KIV_ERR_LIBRARY;
  *out = nullptr;
  if (!name || !*name) return KIV_ERR_LIBRARY;
  void *module = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    logLoaderError("Loading a library", name);
    return KIV_ERR_LIBRARY;
  }
  *out = module;
  return KIV_NATIVE_OK;
}

long kivLibraryFree(KivModule module) {
  if (!module) return KIV_ERR_LIBRARY;
  if (dlclose(module) != 0) {
    logLoaderError("Freeing a library", nullptr);
    return KIV_ERR_LIBRARY;
  }
  return KIV_NATIVE_OK;
}

long kivLibraryGetProc(KivModule module, char const *name, KivProcAddress *out) {
  if (!out) return KIV_ERR_LIBRARY;
  *out = nullptr;
  if (!module || !name) return KIV_ERR_LIBRARY;
  dlerror();
  void *symbol = dlsym(module, name);
  if (!symbol) {
    logLoaderError("Looking up a function", name);
    return KIV_ERR_LIBRARY;
  }
  *out = reinterpret_cast<KivProcAddress>(symbol);
  return KIV_NATIVE_OK;
}
