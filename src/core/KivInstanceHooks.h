// Calls from the object model into instance accounting. The object model
// makes them only while the instance-counting switch is on; the switch is
// off until instance accounting turns it on from the start-up options.
#ifndef KIV_CORE_KIVINSTANCEHOOKS_H
#define KIV_CORE_KIVINSTANCEHOOKS_H

#include <KivAPI.h>

#include <atomic>

class KivObject;
class KivRObject;

extern KIV_INTERNAL std::atomic<bool> gKivInstanceCounting;

inline bool kivInstanceCountingOn() {
  return gKivInstanceCounting.load(std::memory_order_relaxed);
}
KIV_INTERNAL void kivInstanceSetCounting(bool on);

// From every handle constructor and from the handle destructor.
KIV_INTERNAL void KivDebuggerBridgeCreated(KivObject *handle);
KIV_INTERNAL void KivDebuggerBridgeDestroyed(KivObject *handle);
// From the real-object constructor and destructor.
KIV_INTERNAL void KivDebuggerRealCreated(KivRObject *object);
KIV_INTERNAL void KivDebuggerRealDestroyed(KivRObject *object);

#endif
