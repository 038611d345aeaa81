// KivConfiguration: the process configuration element (KivProcess::getConfiguration): its children
// "Services", "WorkerCount", "ReaderCount", "Timezone" and others configure the library. Its
// methods come with its own class; until then the handle has the object's methods only, and the
// null object answers the empty results.
#ifndef KIV_KIVCONFIGURATION_H
#define KIV_KIVCONFIGURATION_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivConfiguration_CLASS \
  (KivConfiguration, KivDOMElement, KivRConfiguration, KivRDOMElement, kivClassConfiguration, SAFE)
#define KivConfiguration_BRIDGES(X, C)

class KIV_API KivConfiguration : public KivDOMElement {
  KIV_HANDLE_CLASS(KivConfiguration)
};

KIV_BRIDGE_DECLARE(KivConfiguration)

#endif
