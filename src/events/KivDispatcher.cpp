// KivDispatcher's handle and the operations its callers reach.
#include <KivDispatcher.h>
#include <KivFilter.h>

#include "events/KivRDispatcher.h"

KIV_BRIDGE_DEFINE(KivDispatcher)

KivRDispatcher::KivRDispatcher() : KivRDOMElement(kivClassDispatcher) {}

KivObject KivRDispatcher::createAnother() { return KivObject(new KivRDispatcher()); }

int KivRDispatcher::isOfType(long classID) {
  return classID == kivClassDispatcher ? 1 : KivRDOMElement::isOfType(classID);
}

// LATER(dispatcher): the subscriber tables, the order of delivery and the
// delivery itself come with the dispatcher's class, which is not registered
// until then (KivProcess::getDispatcher answers an empty handle, so these
// are reached only through a class derived from this one).
void KivRDispatcher::subscribe(KivObject &, KivDOMElement &, KivFilter &, KivFilter &) {}
void KivRDispatcher::changeSubscriberOrder(KivDOMElement &) {}
void KivRDispatcher::publish(KivDOMElement &, KivDOMElement &, KivDOMElement &) {}
