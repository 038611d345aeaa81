// KivDOMAttributeList: an element's attributes, a named node map that holds
// attribute nodes only.
//
// Its storing operations refuse any other node kind (nothing changes, the
// answer is empty). The list owns its attributes: a stored attribute has no
// parent. Look-ups are by qualified name; the namespace forms and getType
// answer empty and remove (uri, localName) does nothing. setAttribute
// replaces the attribute of the same name in place, or appends.
//
// The null object answers every method with the empty result. One lock,
// the list's, covers each operation.
#ifndef KIV_KIVDOMATTRIBUTELIST_H
#define KIV_KIVDOMATTRIBUTELIST_H

#include <KivDOMNamedNodeMap.h>

class KivDOMAttribute;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMAttributeList_CLASS                                                      \
  (KivDOMAttributeList, KivDOMNamedNodeMap, KivRDOMAttributeList, KivRDOMNamedNodeMap, \
   kivClassDomAttributeList, SAFE)
#define KivDOMAttributeList_BRIDGES(X, C)                                                         \
  X(C, KivDOMAttribute, getAttribute, (KivString const &uri, KivString const &localName),         \
    (uri, localName))                                                                             \
  X(C, KivDOMAttribute, getAttribute, (KivString const &name), (name))                            \
  X(C, KivString, getName, (long index), (index))                                                 \
  X(C, KivString, getType, (KivString const &name), (name))                                       \
  X(C, KivString, getType, (long index), (index))                                                 \
  X(C, KivString, getValue, (KivString const &uri, KivString const &localName), (uri, localName)) \
  X(C, KivString, getValue, (KivString const &name), (name))                                      \
  X(C, KivString, getValue, (long index), (index))                                                \
  X(C, void, remove, (KivString const &uri, KivString const &localName), (uri, localName))        \
  X(C, void, remove, (KivString const &name), (name))                                             \
  X(C, void, setAttribute, (KivDOMAttribute & attribute), (attribute))

class KIV_API KivDOMAttributeList : public KivDOMNamedNodeMap {
  KIV_HANDLE_CLASS(KivDOMAttributeList)
};

KIV_BRIDGE_DECLARE(KivDOMAttributeList)

#endif
