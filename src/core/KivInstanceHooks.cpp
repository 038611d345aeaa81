// The switch and the hooks of instance accounting. The hooks count nothing
// yet: instance accounting replaces their bodies.
#include "core/KivInstanceHooks.h"

std::atomic<bool> gKivInstanceCounting{false};

void kivSetInstanceCounting(bool on) { gKivInstanceCounting.store(on, std::memory_order_relaxed); }

void KivDebuggerBridgeCreated(KivObject *) {}
void KivDebuggerBridgeDestroyed(KivObject *) {}
void KivDebuggerRealCreated(KivRObject *) {}
void KivDebuggerRealDestroyed(KivRObject *) {}
