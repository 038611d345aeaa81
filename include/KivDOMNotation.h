// KivDOMNotation: the handle of a notation (node type 10): a public ID. Its
// name is not kept (the node name is empty); cloneNode answers empty.
// isOfType answers 0 for its own class ID.
#ifndef KIV_KIVDOMNOTATION_H
#define KIV_KIVDOMNOTATION_H

#include <KivDOMChildNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMNotation_CLASS \
  (KivDOMNotation, KivDOMChildNode, KivRDOMNotation, KivRDOMChildNode, kivClassDomNotation, SAFE)
#define KivDOMNotation_BRIDGES(X, C)   \
  X(C, KivString, getPublicId, (), ()) \
  X(C, void, setPublicId, (KivString const &id), (id))

class KIV_API KivDOMNotation : public KivDOMChildNode {
  KIV_HANDLE_CLASS(KivDOMNotation)
};

KIV_BRIDGE_DECLARE(KivDOMNotation)

#endif
