// KivView: the handle of a view, an element named "View" (node ID and class
// ID 0x40034) that stands for the thing a listener reports to. It adds no
// operation to the element's.
#ifndef KIV_KIVVIEW_H
#define KIV_KIVVIEW_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivView_CLASS (KivView, KivDOMElement, KivRView, KivRDOMElement, kivClassView, SAFE)
#define KivView_BRIDGES(X, C)

class KIV_API KivView : public KivDOMElement {
  KIV_HANDLE_CLASS(KivView)
};

KIV_BRIDGE_DECLARE(KivView)

#endif
