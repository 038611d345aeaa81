// KivService: a service element: the library and initialise function of a service, whose tag is the
// service ID. Its methods come with its own class; until then the handle has the object's methods
// only, and the null object answers the empty results.
#ifndef KIV_KIVSERVICE_H
#define KIV_KIVSERVICE_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivService_CLASS \
  (KivService, KivDOMElement, KivRService, KivRDOMElement, kivClassService, SAFE)
#define KivService_BRIDGES(X, C)

class KIV_API KivService : public KivDOMElement {
  KIV_HANDLE_CLASS(KivService)
};

KIV_BRIDGE_DECLARE(KivService)

#endif
