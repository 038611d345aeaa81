// KivDOMRepeatingNodeList: a list whose members are each wrapped in an
// element named "Item", so that plain strings and elements can be kept in a
// list and written with it. The class ID is "RepeatingList"; isOfType
// answers as the list's.
//
// The element forms of add are the list's: the element itself becomes the
// entry. The object forms wrap: the first object that such an add is given
// fixes the member class (its getClassID), and objects of another class are
// ignored (0, nothing added). An element (any class derived from the
// element, a date or a list too) becomes the Item's only child, leaving its
// old parent; a string (an XPointer too) becomes a text node in the Item;
// any other object gives an empty Item. An empty object or the list itself
// adds nothing and leaves the member class unset. The object forms take an
// object lvalue: an element lvalue picks the element form (`KivObject &o =
// element; list.add (o)` wraps it).
//
// getStringAt answers the text of the Item at a visible position,
// getElementAt a handle on its first child (for a string member the text
// node, whose element methods answer empty); both are empty when there is
// no entry. setRepeatingName stores a name that no operation reads.
//
// The null object answers every method with the empty result; every
// operation takes the list's lock once the list is shared between threads.
#ifndef KIV_KIVDOMREPEATINGNODELIST_H
#define KIV_KIVDOMREPEATINGNODELIST_H

#include <KivList.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMRepeatingNodeList_CLASS                                                           \
  (KivDOMRepeatingNodeList, KivList, KivRDOMRepeatingNodeList, KivRList, kivClassRepeatingList, \
   SAFE)
#define KivDOMRepeatingNodeList_BRIDGES(X, C)                                  \
  X(C, int, add, (long index, KivDOMElement const &element), (index, element)) \
  X(C, int, add, (KivDOMElement const &element), (element))                    \
  X(C, void, setRepeatingName, (KivString & name), (name))                     \
  X(C, int, add, (long index, KivObject &object), (index, object))             \
  X(C, int, add, (KivObject & object), (object))                               \
  X(C, KivString, getStringAt, (long index), (index))                          \
  X(C, KivDOMElement, getElementAt, (long index), (index))

class KIV_API KivDOMRepeatingNodeList : public KivList {
  KIV_HANDLE_CLASS(KivDOMRepeatingNodeList)
};

KIV_BRIDGE_DECLARE(KivDOMRepeatingNodeList)

#endif
