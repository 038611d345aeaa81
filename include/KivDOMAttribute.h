// KivDOMAttribute: the handle of an attribute node (node type 1).
//
// An attribute keeps its qualified name, its value and, when made with a
// namespace, the namespace URI as strings. getPrefix and getLocalName split
// the name at its first ':' (both empty without one). getSpecified is 0
// until the first value is set. getInteger reads the value as a decimal
// number (0 without a value). An attribute stored in an element's list has
// no parent; one made by a document's createAttribute is owned by that
// document until it is stored.
//
// The null object answers every method with the empty result. Every
// operation takes the attribute's lock once it is shared between threads.
#ifndef KIV_KIVDOMATTRIBUTE_H
#define KIV_KIVDOMATTRIBUTE_H

#include <KivDOMChildNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMAttribute_CLASS \
  (KivDOMAttribute, KivDOMChildNode, KivRDOMAttribute, KivRDOMChildNode, kivClassDomAttribute, SAFE)
#define KivDOMAttribute_BRIDGES(X, C)                     \
  X(C, KivString, getName, (), ())                        \
  X(C, KivString, getValue, (), ())                       \
  X(C, int, getSpecified, (), ())                         \
  X(C, void, setValue, (KivString const &value), (value)) \
  X(C, long, getInteger, (), ())

class KIV_API KivDOMAttribute : public KivDOMChildNode {
  KIV_HANDLE_CLASS(KivDOMAttribute)
};

KIV_BRIDGE_DECLARE(KivDOMAttribute)

#endif
