// Library-internal access to handles and real objects, and the hook through
// which the object model creates objects by class ID.
#ifndef KIV_CORE_KIVOBJECTINTERNALS_H
#define KIV_CORE_KIVOBJECTINTERNALS_H

#include <KivObject.h>

#include "core/KivRecursiveLock.h"

// Creates a new object of a class, owned by a service: the factory's
// creation step. `extra` is passed on and not used.
typedef KivObject (*KivCreateByClassIDFunc)(long classID, long extra, long serviceID);

// A new object of the base class (kivClassObject) owned by a service, in a
// handle; empty when memory runs out.
KIV_INTERNAL KivObject kivObjectMakeBase(long serviceID);

// The object model's creation hook (getObject by class ID and aggregation
// call it). Until the factory installs its own, the built-in hook knows only
// the base class kivClassObject (kivObjectMakeBase) and
// answers an empty handle for any other class ID. Installing null restores
// the built-in hook; answers the hook it replaces.
KIV_INTERNAL KivCreateByClassIDFunc kivObjectSetCreateHook(KivCreateByClassIDFunc hook);
KIV_INTERNAL KivObject kivObjectCreateByClassID(long classID, long extra, long serviceID);

struct KIV_INTERNAL KivObjectInternals {
  // The flag bit that guards the outer-handle protocol.
  static constexpr uint8_t outerSpinBit = KivRObject::kivFlagOuterSpin;
  // Makes an empty handle target a real object whose reference the caller
  // already took (no addRef).
  static void adopt(KivObject &handle, KivRObject *object) { handle._kivTarget = object; }
  // Makes an empty handle take the first reference of an object that no
  // other thread can see yet (just made: count 0, no token, no outer handle),
  // without a locked instruction.
  static void adoptFresh(KivObject &handle, KivRObject *object) {
    object->_kivCount.store(1, std::memory_order_relaxed);
    handle._kivTarget = object;
  }
  static int32_t count(KivRObject const *object) {
    return object->_kivCount.load(std::memory_order_acquire);
  }
  static int32_t ownCount(KivObject const *handle) {
    return handle->_kivOwnCount.load(std::memory_order_acquire);
  }
  // Takes a reference while the count is above 0; false once the last
  // release is under way.
  static bool tryAddRef(KivRObject *object) {
    int32_t c = object->_kivCount.load(std::memory_order_relaxed);
    while (c > 0) {
      if (object->_kivCount.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed))
        return true;
    }
    return false;
  }
  static std::atomic<uint32_t> &token(KivRObject *object) { return object->_kivToken; }
  static bool hasLock(KivRObject const *object) {
    return object->_kivLock.load(std::memory_order_acquire) != nullptr;
  }
  static bool shared(KivRObject const *object) {
    return (object->_kivFlags.load(std::memory_order_acquire) & KivRObject::kivFlagShared) != 0;
  }
  static uint32_t sectionDepth(KivRObject const *object) {
    return object->_kivSection.load(std::memory_order_acquire);
  }
};

#endif
