// KivDOMDocument: the handle of a document (node type 5, name "#document"),
// the root of a tree and the maker of the nodes in it.
//
// Each create operation makes a new node owned by this document and not in
// its child list (detached, holding the document alive) until the caller
// appends it somewhere. createElementNS and createAttributeNS answer empty:
// namespaced nodes are built with an element's or attribute's namespace
// setters. getDocumentElement answers the first child element;
// getElementsByTagName searches below it. The document type and the
// implementation stay empty handles (createDocumentType makes a node and
// does not install it); setVersion stores a version that nothing reads.
//
// traverse calls the visitor's visitDocumentBegin, then the walk of the
// document element, then visitDocumentEnd, while each answers 1. cloneNode
// answers a fragment (a deep clone holds a clone of every child, in order).
//
// The null object answers every method with the empty result. Every
// operation takes the document's lock once it is shared between threads.
#ifndef KIV_KIVDOMDOCUMENT_H
#define KIV_KIVDOMDOCUMENT_H

#include <KivDOMDocumentFragment.h>

class KivDOMAttribute;
class KivDOMCDATASection;
class KivDOMComment;
class KivDOMDocumentType;
class KivDOMElement;
class KivDOMEntityReference;
class KivDOMExternalID;
class KivDOMImplementation;
class KivDOMNotation;
class KivDOMProcessingInstruction;
class KivDOMText;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMDocument_CLASS                                                         \
  (KivDOMDocument, KivDOMDocumentFragment, KivRDOMDocument, KivRDOMDocumentFragment, \
   kivClassDomDocument, SAFE)
#define KivDOMDocument_BRIDGES(X, C)                                                               \
  X(C, KivDOMAttribute, createAttribute, (KivString const &name), (name))                          \
  X(C, KivDOMAttribute, createAttributeNS, (KivString const &uri, KivString const &name),          \
    (uri, name))                                                                                   \
  X(C, KivDOMCDATASection, createCDATASection, (KivString const &data), (data))                    \
  X(C, KivDOMComment, createComment, (KivString const &data), (data))                              \
  X(C, KivDOMDocumentFragment, createDocumentFragment, (), ())                                     \
  X(C, KivDOMElement, createElement, (long tag), (tag))                                            \
  X(C, KivDOMElement, createElement, (KivString const &name), (name))                              \
  X(C, KivDOMElement, createElementNS, (KivString const &uri, KivString const &name), (uri, name)) \
  X(C, KivDOMEntityReference, createEntityReference, (KivString const &name), (name))              \
  X(C, KivDOMProcessingInstruction, createProcessingInstruction,                                   \
    (KivString const &target, KivString const &data), (target, data))                              \
  X(C, KivDOMText, createTextNode, (signed char *text, long offset, long count),                   \
    (text, offset, count))                                                                         \
  X(C, KivDOMText, createTextNode, (KivString const &data), (data))                                \
  X(C, KivDOMDocumentType, getDocType, (), ())                                                     \
  X(C, KivDOMElement, getDocumentElement, (), ())                                                  \
  X(C, KivDOMNodeList, getElementsByTagName, (KivString const &name), (name))                      \
  X(C, KivDOMImplementation, getImplementation, (), ())                                            \
  X(C, void, setVersion, (KivString const &version), (version))                                    \
  X(C, KivDOMDocumentType, createDocumentType, (KivString const &name, KivDOMExternalID &id),      \
    (name, id))                                                                                    \
  X(C, KivDOMNotation, createNotation, (KivString const &name, KivDOMExternalID &id), (name, id))  \
  KIV_REAL_ONLY_LINE(X, virtual int shouldApplySyntax();)

class KIV_API KivDOMDocument : public KivDOMDocumentFragment {
  KIV_HANDLE_CLASS(KivDOMDocument)
};

KIV_BRIDGE_DECLARE(KivDOMDocument)

#endif
