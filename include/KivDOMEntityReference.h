// KivDOMEntityReference: the handle of an entity reference (node type 9).
// Its name is not kept (the node name is empty). isOfType answers 0 for its
// own class ID.
#ifndef KIV_KIVDOMENTITYREFERENCE_H
#define KIV_KIVDOMENTITYREFERENCE_H

#include <KivDOMChildNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMEntityReference_CLASS                                                  \
  (KivDOMEntityReference, KivDOMChildNode, KivRDOMEntityReference, KivRDOMChildNode, \
   kivClassDomEntityReference, SAFE)
#define KivDOMEntityReference_BRIDGES(X, C)

class KIV_API KivDOMEntityReference : public KivDOMChildNode {
  KIV_HANDLE_CLASS(KivDOMEntityReference)
};

KIV_BRIDGE_DECLARE(KivDOMEntityReference)

#endif
