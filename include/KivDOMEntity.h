// KivDOMEntity: the handle of an entity (node type 8), a node outside any
// child chain. Its three fields stay empty; cloneNode answers empty.
// isOfType answers 0 for its own class ID.
#ifndef KIV_KIVDOMENTITY_H
#define KIV_KIVDOMENTITY_H

#include <KivDOMNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMEntity_CLASS \
  (KivDOMEntity, KivDOMNode, KivRDOMEntity, KivRDOMNode, kivClassDomEntity, SAFE)
#define KivDOMEntity_BRIDGES(X, C)         \
  X(C, KivString, getNotationName, (), ()) \
  X(C, KivString, getPublicId, (), ())     \
  X(C, KivString, getSystemId, (), ())

class KIV_API KivDOMEntity : public KivDOMNode {
  KIV_HANDLE_CLASS(KivDOMEntity)
};

KIV_BRIDGE_DECLARE(KivDOMEntity)

#endif
