// What start-up and the configuration use of services inside the library:
// the service operations that the handle does not carry, the module record
// that unloading acts on, the service records' last release, the seam of
// the module open call and the classes' registration.
#ifndef KIV_SERVICES_KIVSERVICEINTERNALS_H
#define KIV_SERVICES_KIVSERVICEINTERNALS_H

#include <KivAPI.h>

#include <cstddef>

#include "native/_KivThread.h"

class KivObject;
class KivService;

// The operations of a service object (nothing, 0 or null for a handle that
// is not on a service object), each under the service's lock:
// transferService hands handler, kind and module record with its
// "LibraryHandle" child over to `to` (answers 1); doKivActions runs the
// "Subscribe" (n 0), "Preload" and "RegisterClass" children; setHandler
// stores handler and kind as given.
KIV_INTERNAL int kivServiceTransfer(KivService &from, KivService &to);
KIV_INTERNAL void kivServiceDoActions(KivService &service, int n);
KIV_INTERNAL void kivServiceSetHandler(KivService &service, KivObject &handler, long kind);

// The module record: set only by a successful load of the service's
// library, moved only by transferService. HasModule answers 1 while the
// service holds one. InitVersion answers the version of the initialise
// function that init uses ("Fname", else "InitializeFunctionName"; 0
// without either or without the attribute). GetProc looks a function up in
// the module (null without a record or when the module lacks it; logs
// nothing). FreeModule takes the record out of the service, removes its
// "LibraryHandle" child, forgets the token and frees the library (the
// mapping stays: RTLD_NODELETE); answers 0, or KIV_ERR_LIBRARY without a
// record or when the loader refuses the free.
KIV_INTERNAL int kivServiceHasModule(KivService &service);
KIV_INTERNAL long kivServiceInitVersion(KivService &service);
KIV_INTERNAL KivProcAddress kivServiceGetProc(KivService &service, char const *name);
KIV_INTERNAL long kivServiceFreeModule(KivService &service);

// Frees every service record (KivServiceBase_getUserData) still stored;
// the last stop calls it after the services are unloaded.
KIV_INTERNAL void kivServiceRecordsFree();

// The call that opens a service library (path, then the options of
// kivLibraryLoadEx, the module out, the loader's message out); by default
// kivLibraryLoadEx. A replacement (null: the default again) may refuse
// every load, so that names from fuzzed configurations never reach the
// loader. Answers the call it replaces.
typedef long (*KivServiceModuleOpen)(char const *path, long options, KivModule *out, char *message,
                                     size_t size);
KIV_INTERNAL KivServiceModuleOpen kivServiceSetModuleOpen(KivServiceModuleOpen open);

// Registers the prototypes of the service, the service list and the
// credential with the factory, all three local for "dt" (start-up).
KIV_INTERNAL void kivServiceClassesRegister();

#endif
