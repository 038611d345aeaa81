// KivDOMElement: the handle of an XML element, the base of most classes.
#ifndef KIV_KIVDOMELEMENT_H
#define KIV_KIVDOMELEMENT_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMElement_CLASS \
  (KivDOMElement, KivObject, KivRDOMElement, KivRObject, kivClassDomElement, SAFE)
#define KivDOMElement_BRIDGES(X, C)

class KIV_API KivDOMElement : public KivObject {
  KIV_HANDLE_CLASS(KivDOMElement)
};

KIV_BRIDGE_DECLARE(KivDOMElement)

#endif
