// KivEvent: the handle of an event (an action, an event object and
// parameters), itself an element.
#ifndef KIV_KIVEVENT_H
#define KIV_KIVEVENT_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivEvent_CLASS (KivEvent, KivDOMElement, KivREvent, KivRDOMElement, kivClassEvent, SAFE)
#define KivEvent_BRIDGES(X, C)

class KIV_API KivEvent : public KivDOMElement {
  KIV_HANDLE_CLASS(KivEvent)
};

KIV_BRIDGE_DECLARE(KivEvent)

#endif
