// KivListener: the handle of a listener, an element (node ID 0, class ID
// 0x40048) told about nodes being added, removed and modified, that keeps
// its view as its child "View". Services may derive from it or register
// their own class for its class ID; the library calls none of its
// operations itself.
//
// add makes a listener through the factory (class 0x40048, in this
// listener's service) and, when one is made, calls its remove and then its
// modify with empty nodes; the node argument is not used. remove and modify
// do nothing. setView stores v as the child "View", replacing an earlier
// one; getView answers that child when it is a view, else an empty handle.
#ifndef KIV_KIVLISTENER_H
#define KIV_KIVLISTENER_H

#include <KivDOMElement.h>
#include <KivView.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivListener_CLASS \
  (KivListener, KivDOMElement, KivRListener, KivRDOMElement, kivClassListener, SAFE)
#define KivListener_BRIDGES(X, C)                 \
  X(C, void, add, (KivDOMNode & node), (node))    \
  X(C, void, remove, (KivDOMNode & node), (node)) \
  X(C, void, modify, (KivDOMNode & node), (node)) \
  X(C, KivView, getView, (), ())                  \
  X(C, void, setView, (KivView & view), (view))

class KIV_API KivListener : public KivDOMElement {
  KIV_HANDLE_CLASS(KivListener)
};

KIV_BRIDGE_DECLARE(KivListener)

#endif
