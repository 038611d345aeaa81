// KivDOMDocumentFragment: the handle of a parent node that only groups
// nodes (node type 4, name "#document-fragment"). cloneNode answers a new
// fragment of the same owner document; a deep clone also holds a clone of
// every child, in order.
#ifndef KIV_KIVDOMDOCUMENTFRAGMENT_H
#define KIV_KIVDOMDOCUMENTFRAGMENT_H

#include <KivDOMParentNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMDocumentFragment_CLASS                                                     \
  (KivDOMDocumentFragment, KivDOMParentNode, KivRDOMDocumentFragment, KivRDOMParentNode, \
   kivClassDomDocumentFragment, SAFE)
#define KivDOMDocumentFragment_BRIDGES(X, C)

class KIV_API KivDOMDocumentFragment : public KivDOMParentNode {
  KIV_HANDLE_CLASS(KivDOMDocumentFragment)
};

KIV_BRIDGE_DECLARE(KivDOMDocumentFragment)

#endif
