// KivDOMNamedNodeMap: an ordered array of node handles, looked up by node
// name or by position.
//
// Entries keep their insertion order and one counted reference each; a
// node may stand in the map more than once. Names match by string equality
// (case counts); an entry without a name never matches. indexOf and the
// `after` search compare identity (the same real node), never equals.
// setNamedItem replaces the entry of the same name in place (answering the
// old node) or appends; insertNamedItem below 0 inserts first, at or past
// the end appends; out-of-range positions are ignored by replaceNamedItem
// and answered empty by item. traverse visits the entries in order while
// each answers other than 0 (1 for an empty map).
//
// The null object answers every method with the empty result. One lock,
// the map's, covers each operation; look-ups by name take each entry's lock
// inside it (map before node).
#ifndef KIV_KIVDOMNAMEDNODEMAP_H
#define KIV_KIVDOMNAMEDNODEMAP_H

#include <KivObject.h>

class KivString;
class KivDOMNode;
class KivVisitor;
class KivRDOMElement;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMNamedNodeMap_CLASS \
  (KivDOMNamedNodeMap, KivObject, KivRDOMNamedNodeMap, KivRObject, kivClassDomNamedNodeMap, SAFE)
#define KivDOMNamedNodeMap_BRIDGES(X, C)                                                    \
  X(C, long, getLength, (), ())                                                             \
  KIV_REAL_ONLY_LINE(X, virtual KivRDOMElement *getNamedItem(long tag, KivDOMNode &after);) \
  X(C, KivDOMNode, getNamedItem, (KivString const &name, KivDOMNode &after), (name, after)) \
  X(C, KivDOMNode, getNamedItem, (KivString const &name), (name))                           \
  X(C, KivDOMNode, item, (long index), (index))                                             \
  X(C, KivDOMNode, removeNamedItem, (KivString const &name), (name))                        \
  X(C, KivDOMNode, setNamedItem, (KivDOMNode & node), (node))                               \
  X(C, void, replaceNamedItem, (long index, KivDOMNode &node), (index, node))               \
  X(C, KivDOMNode, insertNamedItem, (KivDOMNode & node, long index), (node, index))         \
  X(C, long, indexOf, (KivDOMNode & node), (node))                                          \
  X(C, void, appendNamedItem, (KivDOMNode & node), (node))                                  \
  X(C, int, traverse, (KivVisitor & visitor), (visitor))

class KIV_API KivDOMNamedNodeMap : public KivObject {
  KIV_HANDLE_CLASS(KivDOMNamedNodeMap)
};

KIV_BRIDGE_DECLARE(KivDOMNamedNodeMap)

#endif
