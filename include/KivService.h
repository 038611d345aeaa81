// KivService: a service element, a child of the configuration's "Services"
// element (<KivServices.h>). Its tag is the service's name and its node ID
// the service ID; its children say what the service is:
//   - "Library" (else "Dll", else "VBQ"): a service library, a shared object
//     loaded with dlopen on first use, whose initialise function ("Fname",
//     else "InitializeFunctionName", default "Init"; attribute "version" 0
//     or 1) answers the handler of the service's events (kind 3);
//   - "JavaClass" and "ClassPath": events go to the Java-hosting service as
//     "PublishToJava" (kind 2);
//   - "InvocationConfig"/"TunnelEvent": events are republished under that
//     action with a copy of "InvocationConfig" (kind 6);
//   - "Ipa" and "Ipp": events go to a remote dispatcher (kind 4);
//   - "Publisher": events are republished as "Publish" (kind 5).
// A service that is not loaded (or failed to load, or was destroyed) is of
// kind 1; the first event delivered to it (eventHandler), the factory's
// creation of a class it registered ("RegisterClass") or its "Preload"
// child loads it. A load that fails logs why and is tried again on the
// next event.
//
// A service library finds the libraries it depends on through its own
// RUNPATH ($ORIGIN); the loader has no "altered search path". A library
// name that does not load as given is tried once more as its last
// '/'-separated component in the folder of the kiv library itself. A loaded
// library stays mapped after it is freed (objects of its classes may
// outlive the service). "LibraryHandle" shows a token of the loaded module
// for display only: the module itself is kept inside the service object,
// never read back from the element, and not copied by cloneNode.
//
// init loads the service once (nothing when it has a handler);
// destroy empties the handler and makes the kind 1 (the library stays
// loaded until it is unloaded at shut-down); getHandler answers the
// handler of a kind-3 service as a dispatcher handle (empty otherwise; the
// dispatcher's methods on a handler of another class answer the empty
// results). The three take the object's lock once the service is shared;
// eventHandler calls the handler without it.
//
// Entry points of a service library, exported with C linkage (extern "C")
// and built with the same compiler as the library, since they pass C++
// handles: an initialise function answers a pointer to a handle on the
// service's handler, or null for failure; the handle need stay valid only
// until the call returns. Version 0 takes no arguments, version 1 the
// service and the number 1. The destroy functions take the same.
//
// The null object answers the empty results and does nothing.
#ifndef KIV_KIVSERVICE_H
#define KIV_KIVSERVICE_H

#include <KivCollection.h>

class KivDispatcher;
class KivService;

// (handle, handle base, real class, real base, class ID, shape)
#define KivService_CLASS \
  (KivService, KivCollection, KivRService, KivRCollection, kivClassService, SAFE)
#define KivService_BRIDGES(X, C)                                         \
  X(C, void, init, (), ())                                               \
  X(C, void, destroy, (), ())                                            \
  X(C, KivDispatcher, getHandler, (), ())                                \
  KIV_REAL_ONLY_LINE(X, virtual int transferService(KivService &other);) \
  KIV_REAL_ONLY_LINE(X, virtual void doKivActions(int n);)               \
  KIV_REAL_ONLY_LINE(X, virtual void setHandler(KivObject &handler, long kind);)

class KIV_API KivService : public KivCollection {
  KIV_HANDLE_CLASS(KivService)
};

KIV_BRIDGE_DECLARE(KivService)

// The entry points of a service library, by version.
extern "C" {
typedef KivObject *(*KivServiceInitFunction0)();
typedef KivObject *(*KivServiceInitFunction1)(KivService &service, int version);
typedef void (*KivServiceDestroyFunction0)();
typedef void (*KivServiceDestroyFunction1)(KivService &service, int version);
}

#endif
