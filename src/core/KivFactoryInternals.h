// The factory's seam to service loading.
#ifndef KIV_CORE_KIVFACTORYINTERNALS_H
#define KIV_CORE_KIVFACTORYINTERNALS_H

#include <KivAPI.h>

// Loads the service whose tag is serviceID, so that it registers the classes
// it provides (through KivFactory's registration calls). The factory calls it
// without its registry lock, at most once at a time per service, and looks
// the class up again afterwards.
typedef void (*KivFactoryServiceLoader)(long serviceID);

// Installs the loader (null: none, so a class of an unloaded service gives
// an empty handle); answers the one it replaces.
KIV_INTERNAL KivFactoryServiceLoader kivFactorySetServiceLoader(KivFactoryServiceLoader loader);

// A step the last destroy runs after the registry is gone: the default
// document's code installs the step that lets the document go (its calls,
// which name node classes, live with the node classes). Null: none.
typedef void (*KivFactoryTeardown)();
KIV_INTERNAL void kivFactorySetTeardown(KivFactoryTeardown step);

#endif
