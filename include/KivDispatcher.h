// KivDispatcher: the process's event dispatcher (KivProcess::getDispatcher),
// itself an element.
//
// subscribe registers subscriber once for each element child of action
// (that child's node ID is the action's tag), with the two filters (empty
// handles: none), and nothing for an empty action. changeSubscriberOrder
// applies a "SubscriberOrder" element to the order of delivery. publish
// publishes an event whose action is the node ID of action's first element
// child, with eventObject and parameters; on return, parameters designates
// the parameters as the handlers left them.
//
// The null object answers the empty results. The dispatcher's own class
// comes later: until then the handle has these operations for callers and
// for a dispatcher class registered by whoever provides one.
#ifndef KIV_KIVDISPATCHER_H
#define KIV_KIVDISPATCHER_H

#include <KivDOMElement.h>

class KivFilter;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDispatcher_CLASS \
  (KivDispatcher, KivDOMElement, KivRDispatcher, KivRDOMElement, kivClassDispatcher, SAFE)
#define KivDispatcher_BRIDGES(X, C)                                                    \
  X(C, void, subscribe,                                                                \
    (KivObject & subscriber, KivDOMElement & action, KivFilter & objectFilter,         \
     KivFilter & paramFilter),                                                         \
    (subscriber, action, objectFilter, paramFilter))                                   \
  X(C, void, changeSubscriberOrder, (KivDOMElement & order), (order))                  \
  X(C, void, publish,                                                                  \
    (KivDOMElement & action, KivDOMElement & eventObject, KivDOMElement & parameters), \
    (action, eventObject, parameters))

class KIV_API KivDispatcher : public KivDOMElement {
  KIV_HANDLE_CLASS(KivDispatcher)
};

KIV_BRIDGE_DECLARE(KivDispatcher)

#endif
