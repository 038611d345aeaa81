// KivDispatcher: the process's event dispatcher (KivProcess::getDispatcher), itself an element.
// Its methods come with its own class; until then the handle has the
// object's methods only, and the null object answers the empty results.
#ifndef KIV_KIVDISPATCHER_H
#define KIV_KIVDISPATCHER_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDispatcher_CLASS (KivDispatcher, KivDOMElement, KivRDispatcher, KivRDOMElement, kivClassDispatcher, SAFE)
#define KivDispatcher_BRIDGES(X, C)

class KIV_API KivDispatcher : public KivDOMElement {
  KIV_HANDLE_CLASS(KivDispatcher)
};

KIV_BRIDGE_DECLARE(KivDispatcher)

#endif
