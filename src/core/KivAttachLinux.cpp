/*
 * Finds a module's base through dladdr and hands out the address of one static semaphore as a
 * handle.
 */
#include "core/KivAttachLinux.h"

#include <dlfcn.h>
#include <semaphore.h>

#include <cerrno>

namespace {
sem_t gAttachSem;
}  // namespace

void *kivAttachModuleOf(void const *address) {
  Dl_info info;
  if (dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

int kivAttachSemaphoreMake(KivSemHandle *out) {
  *out = 0;
  // The 0 keeps it to this process's threads; on failure *out stays 0.
  if (sem_init(&gAttachSem, 0, 1) != 0) return errno;
  *out = reinterpret_cast<KivSemHandle>(&gAttachSem);
  return 0;
}
