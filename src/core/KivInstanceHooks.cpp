// The switch and the hooks of instance accounting.
#include "core/KivInstanceHooks.h"

std::atomic<bool> gKivInstanceCounting{false};

void kivInstanceSetCounting(bool on) { gKivInstanceCounting.store(on, std::memory_order_relaxed); }

// LATER(instance accounting): the four hooks count handles and real objects;
// until then they do nothing (the switch stays off).
void KivDebuggerBridgeCreated(KivObject *) {}
void KivDebuggerBridgeDestroyed(KivObject *) {}
void KivDebuggerRealCreated(KivRObject *) {}
void KivDebuggerRealDestroyed(KivRObject *) {}
