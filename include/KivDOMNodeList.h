// KivDOMNodeList: a live view of a parent node's children, or a list of
// collected results (what getElementsByTagName answers).
//
// A live view (getChildNodes) holds no copy: each call reads and changes the
// parent's chain as it stands, and the view holds one counted reference on
// its parent. An inline value counts as one child: getLength answers 1,
// indexOf -1 and traverse visits its text, all without converting it; item
// converts it into a text child first. item (0 or less) answers the first
// child, empty past the end; `item (i + 1)` after `item (i)` costs one step
// while the chain is unchanged. getNamedItem finds child elements only, by
// tag (a name is interned); setNamedItem replaces the child element of the
// node's name in place (answering it) or appends (answering empty);
// insertNamedItem ignores an empty node and counts a position below 0 as 0.
//
// A result list keeps its nodes in a named node map of its own, one counted
// reference each: it does not follow later changes of the tree. Its walk
// goes on for any visit answer but 0; serializeAsXML writes nothing and
// answers 1.
//
// The null object answers every method with the empty result. Each call
// takes the list's lock once it is shared, and a live view's call also its
// parent's lock, inside the list's: never call a shared view while holding
// its parent's lock. traverse calls the visitor with those locks held.
#ifndef KIV_KIVDOMNODELIST_H
#define KIV_KIVDOMNODELIST_H

#include <KivObject.h>

class KivString;
class KivDOMNode;
class KivDOMWriter;
class KivVisitor;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMNodeList_CLASS \
  (KivDOMNodeList, KivObject, KivRDOMNodeList, KivRObject, kivClassDomNodeList, SAFE)
#define KivDOMNodeList_BRIDGES(X, C)                                                        \
  X(C, long, getLength, (), ())                                                             \
  X(C, KivDOMNode, getNamedItem, (long tag, KivDOMNode &after), (tag, after))               \
  X(C, KivDOMNode, getNamedItem, (long tag), (tag))                                         \
  X(C, KivDOMNode, getNamedItem, (KivString const &name, KivDOMNode &after), (name, after)) \
  X(C, KivDOMNode, getNamedItem, (KivString const &name), (name))                           \
  X(C, KivDOMNode, item, (long index), (index))                                             \
  X(C, KivDOMNode, removeNamedItem, (KivString const &name), (name))                        \
  X(C, KivDOMNode, setNamedItem, (KivDOMNode & node), (node))                               \
  X(C, void, replaceNamedItem, (long index, KivDOMNode &node), (index, node))               \
  X(C, KivDOMNode, insertNamedItem, (KivDOMNode & node, long index), (node, index))         \
  X(C, long, indexOf, (KivDOMNode & node), (node))                                          \
  X(C, int, serializeAsXML, (KivDOMWriter & writer), (writer))                              \
  X(C, int, traverse, (KivVisitor & visitor), (visitor))                                    \
  X(C, void, appendNamedItem, (KivDOMNode & node), (node))

class KIV_API KivDOMNodeList : public KivObject {
  KIV_HANDLE_CLASS(KivDOMNodeList)
};

KIV_BRIDGE_DECLARE(KivDOMNodeList)

#endif
