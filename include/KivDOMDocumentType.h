// KivDOMDocumentType: the handle of a document type (node type 6): a name
// and two maps (entities, notations) that stay empty handles. Its node name
// is empty; cloneNode answers empty. isOfType answers 0 for its own class ID.
#ifndef KIV_KIVDOMDOCUMENTTYPE_H
#define KIV_KIVDOMDOCUMENTTYPE_H

#include <KivDOMParentNode.h>

class KivDOMNamedNodeMap;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMDocumentType_CLASS                                                 \
  (KivDOMDocumentType, KivDOMParentNode, KivRDOMDocumentType, KivRDOMParentNode, \
   kivClassDomDocumentType, SAFE)
#define KivDOMDocumentType_BRIDGES(X, C)                \
  X(C, KivDOMNamedNodeMap, getEntities, (), ())         \
  X(C, KivString, getName, (), ())                      \
  X(C, KivDOMNamedNodeMap, getNotations, (), ())        \
  KIV_REAL_ONLY_LINE(X, virtual int parsingExternal();) \
  KIV_REAL_ONLY_LINE(X, virtual void setParsingExternal(int flag);)

class KIV_API KivDOMDocumentType : public KivDOMParentNode {
  KIV_HANDLE_CLASS(KivDOMDocumentType)
};

KIV_BRIDGE_DECLARE(KivDOMDocumentType)

#endif
