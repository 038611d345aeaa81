// KivServices: the configuration's "Services" element, whose children are
// the service elements (<KivService.h>). The process context keeps it and
// finds services in it by tag (KivProcess::getServices, getServiceFromID).
//
// getList answers a new list (class 0x40023) of the children that are
// services, in document order; other children are left out. The handle
// adds no method of its own: getList reaches the services' answer through
// the collection's bridge. The null object answers an empty handle. Every
// operation takes the element's lock once it is shared between threads.
#ifndef KIV_KIVSERVICES_H
#define KIV_KIVSERVICES_H

#include <KivCollection.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivServices_CLASS \
  (KivServices, KivCollection, KivRServices, KivRCollection, kivClassServices, SAFE)
#define KivServices_BRIDGES(X, C)

class KIV_API KivServices : public KivCollection {
  KIV_HANDLE_CLASS(KivServices)
};

KIV_BRIDGE_DECLARE(KivServices)

#endif
