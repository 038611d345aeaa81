// KivSort: a sort order, the element that tells a list how to order
// its entries (KivList::sort). Class ID 0x4002A ("Sort"); a new one has node
// ID 0 (no name until one is set) and answers getKivClassID as an element.
//
// Its element children are the sort keys, in order of precedence, added
// with the element's own operations: a key child's node ID names the child
// of each entry's element that holds the value, and its data type says how
// the values compare: 1 integer, 2 string, 3 date, 5 boolean, 6 64-bit
// integer, 7 float, 8 double; any other type (0 and 4 included) makes the
// key ignored. The typed setters give a child its type, so set ("V", 0L)
// makes an integer key and set ("N", KivString ("x")) a string key; a child
// made by set (name) alone, or any key read from XML (the data type is not
// written), has type 0 and sorts nothing. The keys are read from the first
// child while the children are elements; a child named by tag 0 ends them.
// Every key sorts ascending.
//
// The class's own operations change nothing and say so: the setAscending
// and setDescending forms answer an empty node (the name forms intern the
// name in the tag dictionary first), sort of an array answers 0 and leaves
// the array as it is, and both compare forms answer -1.
//
// isOfType answers as an element's: 1 for the element's types (0x40010 and
// its bases), 0 for 0x4002A; library code tests the class with the class
// check. The null object answers empty nodes and 0. Every operation takes
// the sort order's lock once it is shared between threads.
#ifndef KIV_KIVSORT_H
#define KIV_KIVSORT_H

#include <KivDOMElement.h>

class KivArray;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivSort_CLASS (KivSort, KivDOMElement, KivRSort, KivRDOMElement, kivClassSort, SAFE)
#define KivSort_BRIDGES(X, C)                                                               \
  X(C, KivDOMNode, setAscending, (long tag, long dataType), (tag, dataType))                \
  X(C, KivDOMNode, setAscending, (KivString const &name, long dataType), (name, dataType))  \
  X(C, KivDOMNode, setAscending, (long tag), (tag))                                         \
  X(C, KivDOMNode, setAscending, (KivString const &name), (name))                           \
  X(C, KivDOMNode, setDescending, (long tag, long dataType), (tag, dataType))               \
  X(C, KivDOMNode, setDescending, (KivString const &name, long dataType), (name, dataType)) \
  X(C, KivDOMNode, setDescending, (long tag), (tag))                                        \
  X(C, KivDOMNode, setDescending, (KivString const &name), (name))                          \
  X(C, long, sort, (KivArray & array), (array))                                             \
  X(C, long, compare, (KivArray & array, long first, long second, long dataType),           \
    (array, first, second, dataType))                                                       \
  X(C, long, compare, (KivArray & array, long first, long second), (array, first, second))

class KIV_API KivSort : public KivDOMElement {
  KIV_HANDLE_CLASS(KivSort)
};

KIV_BRIDGE_DECLARE(KivSort)

#endif
