// KivCollection: an element that stands for a collection kept by somebody
// else, as a rule a service. A new collection has node ID 0 (no name until
// one is set) and getKivClassID 0x40002.
//
// getList and getParentCollection publish a request through the process's
// dispatcher ("GetList", "GetParentCollection") with the collection as the
// event object, and answer the first child of the reply child ("List",
// "Collection") that a handler gave the event's parameters. The answer is
// taken as a handle of that class: an answer of another class acts as an
// empty one (a list of size 0). Without a reply, with publishing disabled
// or without a dispatcher the result is an empty handle; nothing is
// reported.
//
// The collection's lock is held for the whole request, delivery included,
// once it is shared between threads: a handler must not wait for another
// thread that uses the collection. The null object answers empty handles.
#ifndef KIV_KIVCOLLECTION_H
#define KIV_KIVCOLLECTION_H

#include <KivDOMElement.h>

class KivList;

// (handle, handle base, real class, real base, class ID, shape)
#define KivCollection_CLASS \
  (KivCollection, KivDOMElement, KivRCollection, KivRDOMElement, kivClassCollection, SAFE)
#define KivCollection_BRIDGES(X, C) \
  X(C, KivList, getList, (), ())    \
  X(C, KivCollection, getParentCollection, (), ())

class KIV_API KivCollection : public KivDOMElement {
  KIV_HANDLE_CLASS(KivCollection)
};

KIV_BRIDGE_DECLARE(KivCollection)

#endif
