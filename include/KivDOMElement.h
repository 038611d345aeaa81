// KivDOMElement: the handle of an XML element, the base of most classes.
//
// An element's name, local name, namespace URI and prefix are tag numbers
// of the process's tag dictionary; every operation that takes a name as
// text interns it. Attributes keep their names as strings, in a list that
// the element makes on the first attribute it stores (getAttributes answers
// that list itself, live; empty before the first attribute). Attributes
// match by qualified name only; the namespace look-ups (getAttributeNS,
// getAttributeNodeNS, hasAttributeNS) answer empty.
//
// getElementsByTagName searches the descendants (never the element itself)
// in document order: depth 1 the children, 2 also the grandchildren, -1 or
// the one-argument form without limit, into a result list that does not
// follow later changes. traverse visits the element (begin), its attributes
// (only an answer of 0 stops among them; the last decides), its content (an
// inline value as a text node holding its text, not converted) and its end;
// a visitor must not wait for a thread using the tree (it runs with the
// walk's locks held). find (path, create) walks a dotted path of child names
// from this element (get (name), and set (name) when creating); an empty
// path gives this element. cloneNode copies the class, service,
// name and namespace IDs and the attributes (deep: also a clone of every
// child); transferAttribs moves every attribute to a target that has an
// attribute list, replacing the target's own.
//
// A typed value (set, setBool) lives in a child element named by tag or by
// name, kept inline in it; the child made replaces the first child of that
// tag (index 0 or less) or stands at position index among the namesakes
// (the direct child elements of that tag): index = n namesakes appends,
// index > n first appends index - n empty fillers; above 1,000,000 nothing
// changes and the result is empty. The setter gives the child its data type
// (1 "int" long, 2 "string", 3 "date", 5 "boolean" (the int as given),
// 6 "i8" long long, 7 "r4" float, 8 "float" double; none for a node). A long
// keeps its low 32 bits: set (name, 5L) is the 32-bit setter, and
// set (name, 5), an int, is ambiguous. A string or date set is shared with
// the caller, who may change the date later, unlocked. set (name, node) or
// set (name, date) of this element or one of its ancestors leaves the new
// child empty.
//
// getString, getInteger ... read an element's own value: an inline value
// in place, else its first text child (getString: also a CDATA section).
// Text reads as getInteger's decimal (KivInteger::valueOf), as getLong's
// signed 64-bit decimal (leading blanks, one sign, digits, up to the first
// other character), and as float and double in the C locale whatever the
// host's. A floating value truncates toward zero; NaN, infinities and
// values beyond 64 bits give INT64_MIN (its low 32 bits for getInteger).
// setString is the setter of leaf elements: it removes the first child,
// whatever it is, and then stores the string (inline when nothing is left).
//
// get (tag) answers the first child element of that tag (none while the
// element holds an inline value); get (tag, index) the index-th from 0
// (index 0 or less the first); getNext the next sibling element of the same
// name. toKivObject makes the object of the class that the "dt" attribute
// names (a class that may be built from XML, whose objects are elements),
// with this element's name, children and attributes, in its place; an
// element of that class already, or a name that names no such class,
// answers the element itself. endFromXML (flags) subscribes the element
// for its "Subscribe" children (bit 2) and hands a "SubscriberOrder"
// element to the dispatcher (bit 4). getContent publishes "GetContent"
// under the element's lock: a handler that waits for another thread that
// uses this element deadlocks.
//
// The null object answers every method with the empty result; a handle on a
// node of another kind answers the element methods with the empty result
// and the node methods as that node. Every operation takes the element's
// lock once it is shared between threads.
#ifndef KIV_KIVDOMELEMENT_H
#define KIV_KIVDOMELEMENT_H

#include <KivDOMParentNode.h>

class KivDOMAttribute;
class KivRDOMNode;
class KivRDOMNamedNodeMap;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMElement_CLASS \
  (KivDOMElement, KivDOMParentNode, KivRDOMElement, KivRDOMParentNode, kivClassDomElement, SAFE)
#define KivDOMElement_BRIDGES(X, C)                                                                \
  X(C, int, isOfType, (long classID), (classID))                                                   \
  X(C, KivString, getAttribute, (KivString const &name), (name))                                   \
  X(C, KivDOMAttribute, getAttributeNode, (KivString const &name), (name))                         \
  X(C, KivString, getAttributeNS, (KivString const &uri, KivString const &localName),              \
    (uri, localName))                                                                              \
  X(C, KivDOMAttribute, getAttributeNodeNS, (KivString const &uri, KivString const &localName),    \
    (uri, localName))                                                                              \
  X(C, KivDOMNodeList, getElementsByTagName, (KivString const &name, long depth), (name, depth))   \
  X(C, KivDOMNodeList, getElementsByTagName, (KivString const &name), (name))                      \
  X(C, KivString, getTagName, (), ())                                                              \
  X(C, void, normalize, (), ())                                                                    \
  X(C, void, removeAttribute, (KivString const &name), (name))                                     \
  X(C, void, removeAttributeNS, (KivString const &uri, KivString const &localName),                \
    (uri, localName))                                                                              \
  X(C, KivDOMAttribute, removeAttributeNode, (KivDOMAttribute & attribute), (attribute))           \
  X(C, void, setAttribute, (KivString const &name, KivString const &value), (name, value))         \
  X(C, void, setAttributeNS,                                                                       \
    (KivString const &uri, KivString const &qualifiedName, KivString const &value),                \
    (uri, qualifiedName, value))                                                                   \
  X(C, KivDOMAttribute, setAttributeNode, (KivDOMAttribute & attribute), (attribute))              \
  X(C, KivDOMAttribute, setAttributeNodeNS, (KivDOMAttribute & attribute), (attribute))            \
  X(C, int, hasAttribute, (KivString const &name), (name))                                         \
  X(C, int, hasAttributeNS, (KivString const &uri, KivString const &localName), (uri, localName))  \
  X(C, KivDOMNode, set, (long tag, KivDOMNode const &node, long index), (tag, node, index))        \
  X(C, KivDOMNode, set, (KivString const &name, KivDOMNode const &node, long index),               \
    (name, node, index))                                                                           \
  X(C, KivDOMNode, set, (long tag, KivDOMNode const &node), (tag, node))                           \
  X(C, KivDOMNode, set, (KivString const &name, KivDOMNode const &node), (name, node))             \
  X(C, KivDOMNode, set, (long tag, KivDate const &date, long index), (tag, date, index))           \
  X(C, KivDOMNode, set, (KivString const &name, KivDate const &date, long index),                  \
    (name, date, index))                                                                           \
  X(C, KivDOMNode, set, (long tag, KivDate const &date), (tag, date))                              \
  X(C, KivDOMNode, set, (KivString const &name, KivDate const &date), (name, date))                \
  X(C, KivDOMNode, set, (long tag, KivString const &value, long index), (tag, value, index))       \
  X(C, KivDOMNode, set, (KivString const &name, KivString const &value, long index),               \
    (name, value, index))                                                                          \
  X(C, KivDOMNode, set, (long tag, KivString const &value), (tag, value))                          \
  X(C, KivDOMNode, set, (KivString const &name, KivString const &value), (name, value))            \
  X(C, KivDOMNode, set, (long tag, double value, long index), (tag, value, index))                 \
  X(C, KivDOMNode, set, (KivString const &name, double value, long index), (name, value, index))   \
  X(C, KivDOMNode, set, (long tag, double value), (tag, value))                                    \
  X(C, KivDOMNode, set, (KivString const &name, double value), (name, value))                      \
  X(C, KivDOMNode, set, (long tag, float value, long index), (tag, value, index))                  \
  X(C, KivDOMNode, set, (KivString const &name, float value, long index), (name, value, index))    \
  X(C, KivDOMNode, set, (long tag, float value), (tag, value))                                     \
  X(C, KivDOMNode, set, (KivString const &name, float value), (name, value))                       \
  X(C, KivDOMNode, set, (long tag, long long value, long index), (tag, value, index))              \
  X(C, KivDOMNode, set, (KivString const &name, long long value, long index),                      \
    (name, value, index))                                                                          \
  X(C, KivDOMNode, set, (long tag, long long value), (tag, value))                                 \
  X(C, KivDOMNode, set, (KivString const &name, long long value), (name, value))                   \
  X(C, KivDOMNode, set, (long tag, long value, long index), (tag, value, index))                   \
  X(C, KivDOMNode, set, (KivString const &name, long value, long index), (name, value, index))     \
  X(C, KivDOMNode, set, (long tag, long value), (tag, value))                                      \
  X(C, KivDOMNode, set, (KivString const &name, long value), (name, value))                        \
  X(C, KivDOMNode, set, (KivDOMElement const &element), (element))                                 \
  X(C, KivDOMNode, set, (long tag), (tag))                                                         \
  X(C, KivDOMNode, set, (KivString const &name), (name))                                           \
  X(C, KivDOMNode, setBool, (long tag, int value, long index), (tag, value, index))                \
  X(C, KivDOMNode, setBool, (KivString const &name, int value, long index), (name, value, index))  \
  X(C, KivDOMNode, setBool, (long tag, int value), (tag, value))                                   \
  X(C, KivDOMNode, setBool, (KivString const &name, int value), (name, value))                     \
  X(C, long, getDataType, (), ())                                                                  \
  X(C, void, setDataType, (long code), (code))                                                     \
  X(C, KivDOMElement, get, (long tag, long index), (tag, index))                                   \
  X(C, KivDOMElement, get, (KivString const &name, long index), (name, index))                     \
  X(C, KivDOMElement, get, (long tag), (tag))                                                      \
  X(C, KivDOMElement, get, (KivString const &name), (name))                                        \
  X(C, KivDOMElement, getNext, (), ())                                                             \
  X(C, KivString, getString, (long tag), (tag))                                                    \
  X(C, KivString, getString, (KivString const &name), (name))                                      \
  X(C, KivString, getString, (), ())                                                               \
  X(C, KivDate, getDate, (), ())                                                                   \
  X(C, long, getInteger, (), ())                                                                   \
  X(C, int, getBool, (), ())                                                                       \
  X(C, long long, getLong, (), ())                                                                 \
  X(C, float, getFloat, (), ())                                                                    \
  X(C, double, getDouble, (), ())                                                                  \
  X(C, KivObject, getKivObject, (), ())                                                            \
  X(C, KivDOMNode, toKivObject, (), ())                                                            \
  X(C, void, registerKnownInterest, (), ())                                                        \
  X(C, KivDOMNode, find, (KivXPointer const &path, int create), (path, create))                    \
  X(C, void, setString, (KivString const &value), (value))                                         \
  KIV_REAL_ONLY_LINE(X, virtual void setPreserveSpace(int preserve);)                              \
  KIV_REAL_ONLY_LINE(X, virtual KivString _getDataTypeStr(long code);)                             \
  KIV_REAL_ONLY_LINE(X, virtual long getLocalNameID();)                                            \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void buildElementsByTagName(KivString const &name, long depth, KivRDOMNode *node, \
                                             KivRDOMNamedNodeMap *result);)                        \
  KIV_REAL_ONLY_LINE(X, virtual void buildElementsByID(long tag, long depth, KivRDOMNode *node,    \
                                                       KivRDOMNamedNodeMap *result);)

class KIV_API KivDOMElement : public KivDOMParentNode {
  KIV_HANDLE_CLASS(KivDOMElement)
};

KIV_BRIDGE_DECLARE(KivDOMElement)

#endif
