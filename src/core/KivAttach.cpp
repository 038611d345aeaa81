// The library's attach step and unload hooks.
//
// The shared library's constructor runs the attach step when the process
// loads it; KivGlobalsInit runs it too (through the same once-flag), which
// covers a static link and any caller that runs before the constructors.
#include "core/KivAttach.h"

#include <dlfcn.h>
#include <linux/membarrier.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/KivLogSink.h"

namespace {

std::once_flag gAttachOnce;
// The attach semaphore lives for the process: it is never closed, so it is
// static storage rather than a heap block.
sem_t gAttachSem;
KivSemHandle gAttachHandle = 0;
void *gModule = nullptr;
std::atomic<bool> gMembarrier{false};

constexpr int kMaxHooks = 32;
std::mutex gHookMutex;
KivUnloadHook gHooks[kMaxHooks];
int gHookCount = 0;

void attachStep() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&attachStep), &info) != 0) gModule = info.dli_fbase;
  if (sem_init(&gAttachSem, 0, 1) == 0)
    gAttachHandle = reinterpret_cast<KivSemHandle>(&gAttachSem);
  else
    kivLogLine(0, "Library attach failed: the attach semaphore cannot be created");
  // Lets a thread make the others' plain stores visible with one system call
  // (used when an object is first shared between threads).
  if (syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0)
    gMembarrier.store(true, std::memory_order_release);
}

__attribute__((constructor)) void attachAtLoad() { kivAttach(); }

__attribute__((destructor)) void detachAtUnload() {
  for (;;) {
    KivUnloadHook hook;
    {
      std::lock_guard<std::mutex> guard(gHookMutex);
      if (gHookCount == 0) return;
      hook = gHooks[--gHookCount];
    }
    hook();  // outside the lock: a hook may register another one
  }
}

}  // namespace

int kivAttach() {
  std::call_once(gAttachOnce, attachStep);
  return gAttachHandle != 0;
}

KivSemHandle *kivAttachSemaphore() {
  kivAttach();
  return gAttachHandle ? &gAttachHandle : nullptr;
}

void *kivAttachModuleHandle() {
  kivAttach();
  return gModule;
}

bool kivAttachMembarrierReady() {
  kivAttach();
  return gMembarrier.load(std::memory_order_acquire);
}

int kivAttachAddUnloadHook(KivUnloadHook hook) {
  if (!hook) return 0;
  std::lock_guard<std::mutex> guard(gHookMutex);
  if (gHookCount >= kMaxHooks) return 0;
  gHooks[gHookCount++] = hook;
  return 1;
}
