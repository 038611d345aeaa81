// What the node classes share inside the library: the tags of change
// records, handles on real nodes, and the start-up registration.
#ifndef KIV_XML_KIVDOMINTERNALS_H
#define KIV_XML_KIVDOMINTERNALS_H

#include <KivAPI.h>
#include <KivBridge.h>
#include <KivObject.h>

class KivDOMNamedNodeMap;
class KivRDOMElement;
class KivString;

// Tags of the framework's tag table that the node classes write.
#define KIV_DOM_TAG_TABLE(X)  \
  X(KIVDeltas, 0x4006F)       \
  X(ReplaceChild, 0x400BB)    \
  X(RemoveChild, 0x400BC)     \
  X(AppendChild, 0x400BD)     \
  X(SetAttribute, 0x400BE)    \
  X(RemoveAttribute, 0x400BF) \
  X(SplitText, 0x400C1)       \
  X(AppendData, 0x400C2)      \
  X(InsertData, 0x400C3)      \
  X(DeleteData, 0x400C4)      \
  X(ReplaceData, 0x400C5)

#define KIV_DOM_TAG_ENUM_(name, n) kivTag##name = n,
enum KivDOMTag : long { KIV_DOM_TAG_TABLE(KIV_DOM_TAG_ENUM_) };
#undef KIV_DOM_TAG_ENUM_

// Node types (getNodeType), the numbering the node handle's header gives.
enum KivDOMNodeType : long {
  kivNodeTypePlain = 0,
  kivNodeTypeAttribute = 1,
  kivNodeTypeCDATASection = 2,
  kivNodeTypeComment = 3,
  kivNodeTypeDocumentFragment = 4,
  kivNodeTypeDocument = 5,
  kivNodeTypeDocumentType = 6,
  kivNodeTypeElement = 7,
  kivNodeTypeEntity = 8,
  kivNodeTypeEntityReference = 9,
  kivNodeTypeNotation = 10,
  kivNodeTypeProcessingInstruction = 11,
  kivNodeTypeText = 12
};

// The real object of a handle as an R (the class check), or null.
template <class R>
inline R *kivDOMReal(KivObject const &handle) {
  KivRObject *r = handle.getRealKivObj();
  return r != nullptr ? KivBridgeCore::asReal<R>(r) : nullptr;
}

// A handle of class H on a real object: a copy of its outer handle when it
// has one (so that a caller's handle class comes back), else a new handle
// on it. Null gives an empty handle.
template <class H>
inline H kivDOMHandle(KivRObject *object) {
  if (object == nullptr) return H();
  KivObject *outer = object->getRealOuterObj();
  if (outer != nullptr) return H(*outer);
  return H(static_cast<KivBridgeToObject *>(object));
}

// Registers the prototype of every node class with the factory, then makes
// a new default document. Start-up calls it once.
KIV_INTERNAL void kivDOMClassesRegister();

// The descendant elements of element named name, collected in document
// order into a new map (depth as getElementsByTagName takes it).
KIV_INTERNAL KivDOMNamedNodeMap kivDOMElementsByTagName(KivRDOMElement *element,
                                                        KivString const &name, long depth);

// The entries of a list (a class above the element model), for the search by
// name: walk calls visit (entry, context) for each visible entry of list in
// order. The list classes install it at start-up; until then a list's
// entries are not searched.
class KivRDOMNode;
typedef void (*KivDOMEntryVisit)(KivRDOMNode *entry, void *context);
typedef void (*KivDOMEntryWalk)(KivRDOMNode *list, KivDOMEntryVisit visit, void *context);
KIV_INTERNAL void kivDOMSetEntryWalk(KivDOMEntryWalk walk);

#endif
