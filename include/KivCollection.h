// KivCollection: an element that stands for a collection kept by somebody
// else (as a rule a service). The class is declared here so that lists can
// answer their parent collection; its requests come with its own class.
#ifndef KIV_KIVCOLLECTION_H
#define KIV_KIVCOLLECTION_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivCollection_CLASS \
  (KivCollection, KivDOMElement, KivRCollection, KivRDOMElement, kivClassCollection, SAFE)
#define KivCollection_BRIDGES(X, C)

class KIV_API KivCollection : public KivDOMElement {
  KIV_HANDLE_CLASS(KivCollection)
};

KIV_BRIDGE_DECLARE(KivCollection)

#endif
