// KivDOMNode: the handle of any XML node, with the operations that every
// node kind answers.
//
// A node kind that lacks an operation answers the base's empty result: an
// empty handle, 0, nothing changed (insertBefore answers empty on every
// kind). Node types are the library's own numbering: 0 plain node,
// 1 attribute, 2 CDATA section, 3 comment, 4 document fragment, 5 document,
// 6 document type, 7 element, 8 entity, 9 entity reference, 10 notation,
// 11 processing instruction, 12 text.
//
// Change capture: a node whose capture is on (captureChangesON; on an
// element the whole subtree below it as it stands) records each change made
// to it as a record element in its own changes element "KIVDeltas"
// (getChanges). captureChangesOFF drops the records.
//
// The null object answers every method with the empty result. Every
// operation takes the node's lock once the node is shared between threads;
// a tree operation locks only the node it is called on.
#ifndef KIV_KIVDOMNODE_H
#define KIV_KIVDOMNODE_H

#include <KivObject.h>

class KivString;
class KivDOMDocument;
class KivDOMElement;
class KivDOMNamedNodeMap;
class KivDOMNodeList;
class KivDOMWriter;
class KivVisitor;
class KivXPointer;
class KivXMLParser;
class KivRDOMDocument;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMNode_CLASS (KivDOMNode, KivObject, KivRDOMNode, KivRObject, kivClassDomNode, SAFE)
#define KivDOMNode_BRIDGES(X, C)                                                                   \
  X(C, int, isOfType, (long classID), (classID))                                                   \
  X(C, KivDOMNode, appendChild, (KivDOMNode const &node), (node))                                  \
  X(C, KivDOMNode, cloneNode, (int deep), (deep))                                                  \
  X(C, KivDOMNamedNodeMap, getAttributes, (), ())                                                  \
  X(C, KivDOMNodeList, getChildNodes, (), ())                                                      \
  X(C, KivDOMNode, getFirstChild, (long nodeType), (nodeType))                                     \
  X(C, KivDOMNode, getFirstChild, (), ())                                                          \
  X(C, KivDOMNode, getLastChild, (), ())                                                           \
  X(C, KivDOMNode, getNextSibling, (long nodeType), (nodeType))                                    \
  X(C, KivDOMNode, getNextSibling, (), ())                                                         \
  X(C, KivString, getNodeName, (), ())                                                             \
  X(C, KivString, getLocalName, (), ())                                                            \
  X(C, KivString, getNamespaceURI, (), ())                                                         \
  X(C, long, getNamespaceURIID, (), ())                                                            \
  X(C, KivString, getPrefix, (), ())                                                               \
  X(C, long, getPrefixID, (), ())                                                                  \
  X(C, long, getNodeType, (), ())                                                                  \
  X(C, KivString, getNodeValue, (), ())                                                            \
  X(C, KivDOMDocument, getOwnerDocument, (), ())                                                   \
  X(C, KivDOMNode, getParentNode, (), ())                                                          \
  X(C, KivDOMNode, getPreviousSibling, (), ())                                                     \
  X(C, int, hasChildNodes, (), ())                                                                 \
  X(C, KivDOMNode, insertBefore, (KivDOMNode & newNode, KivDOMNode & refNode), (newNode, refNode)) \
  X(C, KivDOMNode, removeChild, (KivDOMNode & node), (node))                                       \
  X(C, KivDOMNode, replaceChild, (KivDOMNode const &newNode, KivDOMNode const &oldNode),           \
    (newNode, oldNode))                                                                            \
  X(C, void, setNodeValue, (KivString const &value), (value))                                      \
  X(C, int, hasAttributes, (), ())                                                                 \
  X(C, int, serializeAsXML, (KivDOMWriter & writer), (writer))                                     \
  X(C, int, traverse, (KivVisitor & visitor), (visitor))                                           \
  X(C, void, transferChildren, (KivDOMNode & target), (target))                                    \
  X(C, void, transferAttribs, (KivDOMNode & target), (target))                                     \
  X(C, void, setNodeName, (KivString const &name), (name))                                         \
  X(C, void, setLocalName, (KivString const &name), (name))                                        \
  X(C, void, setNamespaceURI, (KivString const &uri), (uri))                                       \
  X(C, void, setPrefix, (KivString const &prefix), (prefix))                                       \
  X(C, void, beginFromXML, (), ())                                                                 \
  X(C, void, endFromXML, (long flags), (flags))                                                    \
  X(C, long, getNodeID, (), ())                                                                    \
  X(C, void, setNodeID, (long tag), (tag))                                                         \
  X(C, void, setNodePrefix, (long tag), (tag))                                                     \
  X(C, void, setNodeLocalID, (long tag), (tag))                                                    \
  X(C, void, setNodeNamespaceURI, (long tag), (tag))                                               \
  X(C, int, captureChangesON, (), ())                                                              \
  X(C, int, captureChangesOFF, (), ())                                                             \
  X(C, KivDOMElement, getChanges, (), ())                                                          \
  X(C, int, capturingChanges, (), ())                                                              \
  X(C, void, setNodePersistence, (int persistent), (persistent))                                   \
  X(C, KivXPointer, getXPointer, (KivDOMElement const &root), (root))                              \
  KIV_REAL_ONLY_LINE(X, virtual KivRDOMDocument *getOwnerRDocument();)                             \
  KIV_REAL_ONLY_LINE(X, virtual void _beginFromXML(KivXMLParser &parser);)                         \
  KIV_REAL_ONLY_LINE(X, virtual void _endFromXML(long flags, KivXMLParser &parser);)

class KIV_API KivDOMNode : public KivObject {
  KIV_HANDLE_CLASS(KivDOMNode)
};

KIV_BRIDGE_DECLARE(KivDOMNode)

#endif
