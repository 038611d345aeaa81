// The factory's seam to service loading.
#ifndef KIV_CORE_KIVFACTORYINTERNALS_H
#define KIV_CORE_KIVFACTORYINTERNALS_H

#include <KivAPI.h>

class KivRObject;

// Loads the service whose tag is serviceID, so that it registers the classes
// it provides (through KivFactory's registration calls). The factory calls it
// without its registry lock, at most once at a time per service, and looks
// the class up again afterwards.
typedef void (*KivFactoryServiceLoader)(long serviceID);

// Installs the loader (null: none, so a class of an unloaded service gives
// an empty handle); answers the one it replaces.
KIV_INTERNAL KivFactoryServiceLoader kivFactorySetServiceLoader(KivFactoryServiceLoader loader);

// The real object of the default document with a counted reference taken,
// or null when there is none (or its handle targets no real object): the
// node classes' fast path for every new detached node.
KIV_INTERNAL KivRObject *kivFactoryDefaultDocObject();

#endif
