// The library's attach step and unload hooks.
//
// The shared library's constructor runs the attach step when the process
// loads it; KivGlobalsInit runs it too (through the same once-flag), which
// covers a static link and any caller that runs before the constructors.
#include "core/KivAttach.h"

#include <atomic>
#include <mutex>

#include "core/KivAttachLinux.h"
#include "core/KivLogSink.h"
#include "core/KivMembarrierLinux.h"

namespace {

std::once_flag gAttachOnce;
// The attach semaphore lives for the process: it is never closed.
KivSemHandle gAttachHandle = 0;
void *gModule = nullptr;
std::atomic<bool> gMembarrier{false};

constexpr int kMaxHooks = 32;
std::mutex gHookMutex;
KivUnloadHook gHooks[kMaxHooks];
int gHookCount = 0;

void attachStep() {
  gModule = kivAttachModuleOf(reinterpret_cast<void const *>(&attachStep));
  if (kivAttachSemaphoreMake(&gAttachHandle) != 0)
    kivLogLine(0, "Library attach failed: the attach semaphore cannot be created");
  // Lets a thread make the others' plain stores visible with one system call
  // (used when an object is first shared between threads).
  if (kivMembarrierRegister() == 0) gMembarrier.store(true, std::memory_order_release);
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
  return gAttachHandle != 0 ? 0 : static_cast<int>(KIV_ERR_LOCK_FAILED);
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
  if (!hook) return static_cast<int>(KIV_ERR_NULL_ARGUMENT);
  std::lock_guard<std::mutex> guard(gHookMutex);
  if (gHookCount >= kMaxHooks) return static_cast<int>(KIV_ERR_NULL_ARGUMENT);
  gHooks[gHookCount++] = hook;
  return 0;
}
