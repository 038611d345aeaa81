// KivDOMChildNode: the handle of a node that can stand in a parent's child
// chain (every node kind but the entity).
//
// A child node knows its parent and its two siblings. A node that is in no
// parent's chain is detached: its parent link names the document that owns
// it (the one that made it, else the factory's default document), or none;
// getParentNode answers that document. A detached node keeps its document
// alive; a node in a chain keeps nothing of its parent.
//
// Adds no operation of its own; isOfType answers 1 for 0x4000b and for the
// node types of its bases.
#ifndef KIV_KIVDOMCHILDNODE_H
#define KIV_KIVDOMCHILDNODE_H

#include <KivDOMNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMChildNode_CLASS \
  (KivDOMChildNode, KivDOMNode, KivRDOMChildNode, KivRDOMNode, kivClassDomChildNode, SAFE)
#define KivDOMChildNode_BRIDGES(X, C) X(C, int, isOfType, (long classID), (classID))

class KIV_API KivDOMChildNode : public KivDOMNode {
  KIV_HANDLE_CLASS(KivDOMChildNode)
};

KIV_BRIDGE_DECLARE(KivDOMChildNode)

#endif
