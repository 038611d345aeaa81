// KivServices: the configuration's "Services" element, whose children are the service elements.
// Its methods come with its own class; until then the handle has the
// object's methods only, and the null object answers the empty results.
#ifndef KIV_KIVSERVICES_H
#define KIV_KIVSERVICES_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivServices_CLASS \
  (KivServices, KivDOMElement, KivRServices, KivRDOMElement, kivClassServices, SAFE)
#define KivServices_BRIDGES(X, C)

class KIV_API KivServices : public KivDOMElement {
  KIV_HANDLE_CLASS(KivServices)
};

KIV_BRIDGE_DECLARE(KivServices)

#endif
