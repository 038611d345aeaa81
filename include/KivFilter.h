// KivFilter: the handle of an event filter, itself an element whose first
// element child is a predicate over a target node. Made from an element as
// a handle sharing that element's object. Its operations come with the
// filter class; until then the handle has the element's.
#ifndef KIV_KIVFILTER_H
#define KIV_KIVFILTER_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivFilter_CLASS (KivFilter, KivDOMElement, KivRFilter, KivRDOMElement, kivClassFilter, SAFE)
#define KivFilter_BRIDGES(X, C)

class KIV_API KivFilter : public KivDOMElement {
  KIV_HANDLE_CLASS(KivFilter)
};

KIV_BRIDGE_DECLARE(KivFilter)

#endif
