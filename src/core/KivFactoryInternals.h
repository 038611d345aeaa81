// The factory's seam to service loading.
#ifndef KIV_CORE_KIVFACTORYINTERNALS_H
#define KIV_CORE_KIVFACTORYINTERNALS_H

#include <KivAPI.h>

class KivObject;
class KivString;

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

// A counted copy of the class's prototype (its service loaded first when
// needed) when an element of XML may be built as an object of the class:
// always when trusted, else only for a value class (KivFactory::setXmlLocal
// marks the others). Empty when the class has no prototype or is refused.
KIV_INTERNAL KivObject kivFactoryXmlPrototype(long classID, int trusted);

// The object that a "dt" attribute's name asks for, owned by serviceID, as
// toKivObject and the parser make it: the name is looked up without being
// interned (an unknown name names no class), the class must pass
// kivFactoryXmlPrototype and its prototype must be an element; else an
// empty handle, and nothing is made. Defined with the element model, which
// it reaches (src/xml/KivFactoryXmlTypes.cpp).
KIV_INTERNAL KivObject kivFactoryObjectForXmlType(KivString const &name, long serviceID,
                                                  int trusted);

#endif
