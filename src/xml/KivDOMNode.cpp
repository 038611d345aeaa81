// The node base: the answers of a node kind that lacks a feature, change
// capture, the path of a node and the moving of all children.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXPointer.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNode.h"

KIV_BRIDGE_DEFINE(KivDOMNode)

KivRDOMNode::KivRDOMNode() : _nodeFlags(0), _changes(nullptr) {}

KivRDOMNode::~KivRDOMNode() {
  if (_changes != nullptr) _changes->release();
}

KivObject KivRDOMNode::createAnother() { return KivObject(); }

int KivRDOMNode::isOfType(long classID) {
  return classID == kivClassDomNode ? 1 : KivRObject::isOfType(classID);
}

// ---------------------------------------------------------------------------
// What a node kind without the feature answers.

KivDOMNode KivRDOMNode::appendChild(KivDOMNode const &) { return KivDOMNode(); }
KivDOMNode KivRDOMNode::cloneNode(int) { return KivDOMNode(); }
KivDOMNamedNodeMap KivRDOMNode::getAttributes() { return KivDOMNamedNodeMap(); }
KivDOMNodeList KivRDOMNode::getChildNodes() { return KivDOMNodeList(); }
KivDOMNode KivRDOMNode::getFirstChild(long) { return KivDOMNode(); }
KivDOMNode KivRDOMNode::getFirstChild() { return KivDOMNode(); }
KivDOMNode KivRDOMNode::getLastChild() { return KivDOMNode(); }
KivDOMNode KivRDOMNode::getNextSibling(long) { return KivDOMNode(); }
KivDOMNode KivRDOMNode::getNextSibling() { return KivDOMNode(); }
KivString KivRDOMNode::getNodeName() { return KivString(); }
KivString KivRDOMNode::getLocalName() { return KivString(); }
KivString KivRDOMNode::getNamespaceURI() { return KivString(); }
long KivRDOMNode::getNamespaceURIID() { return 0; }
KivString KivRDOMNode::getPrefix() { return KivString(); }
long KivRDOMNode::getPrefixID() { return 0; }
long KivRDOMNode::getNodeType() { return kivNodeTypePlain; }
KivString KivRDOMNode::getNodeValue() { return KivString(); }
KivDOMDocument KivRDOMNode::getOwnerDocument() { return KivDOMDocument(); }
KivDOMNode KivRDOMNode::getParentNode() { return KivDOMNode(); }
KivDOMNode KivRDOMNode::getPreviousSibling() { return KivDOMNode(); }
int KivRDOMNode::hasChildNodes() { return 0; }
// No node kind inserts before a reference node.
KivDOMNode KivRDOMNode::insertBefore(KivDOMNode &, KivDOMNode &) { return KivDOMNode(); }
KivDOMNode KivRDOMNode::removeChild(KivDOMNode &) { return KivDOMNode(); }
KivDOMNode KivRDOMNode::replaceChild(KivDOMNode const &, KivDOMNode const &) {
  return KivDOMNode();
}
void KivRDOMNode::setNodeValue(KivString const &) {}
int KivRDOMNode::hasAttributes() { return 0; }
// The writer prints the node itself.
int KivRDOMNode::serializeAsXML(KivDOMWriter &) { return 0; }
// A kind without a visit of its own ends the walk.
int KivRDOMNode::traverse(KivVisitor &) { return 0; }
void KivRDOMNode::transferAttribs(KivDOMNode &) {}
void KivRDOMNode::setNodeName(KivString const &) {}
void KivRDOMNode::setLocalName(KivString const &) {}
void KivRDOMNode::setNamespaceURI(KivString const &) {}
void KivRDOMNode::setPrefix(KivString const &) {}
void KivRDOMNode::beginFromXML() {}
void KivRDOMNode::endFromXML(long) {}
long KivRDOMNode::getNodeID() { return getClassID(); }
void KivRDOMNode::setNodeID(long) {}
void KivRDOMNode::setNodePrefix(long) {}
void KivRDOMNode::setNodeLocalID(long) {}
void KivRDOMNode::setNodeNamespaceURI(long) {}
KivRDOMDocument *KivRDOMNode::getOwnerRDocument() { return nullptr; }
void KivRDOMNode::_beginFromXML(KivXMLParser &) { beginFromXML(); }
void KivRDOMNode::_endFromXML(long flags, KivXMLParser &) { endFromXML(flags); }

// ---------------------------------------------------------------------------
// Moving children.

void KivRDOMNode::transferChildren(KivDOMNode &target) {
  if (target.getRealObj() == nullptr) return;
  // Not into this node or below it: that would move children into
  // themselves (the loop would never end).
  KivRDOMNode *t = kivDOMReal<KivRDOMNode>(target);
  if (t == this) return;
  KivRDOMChildNode *n = t != nullptr ? KivBridgeCore::asReal<KivRDOMChildNode>(t) : nullptr;
  while (n != nullptr && n->_inChain()) {
    KivRDOMParentNode *up = n->_parentLink();
    if (static_cast<KivRDOMNode *>(up) == this) return;
    n = up;
  }
  // Through the outer handle, so that a caller's handle class sees the calls.
  KivDOMNode self = kivDOMHandle<KivDOMNode>(this);
  for (KivDOMNode child = self.getFirstChild(); child.getRealObj() != nullptr;) {
    KivDOMNode removed = self.removeChild(child);
    target.appendChild(removed);
    KivDOMNode next = self.getFirstChild();
    if (next == child) return;  // the child would not leave
    child = next;
  }
}

// ---------------------------------------------------------------------------
// Change capture.

// On an element the switches recurse once per level, through each child's
// bridge (ancestor's lock before descendant's): a tree from outside is
// bounded by the parser's nesting limit.
int KivRDOMNode::captureChangesON() {
  int old = (_nodeFlags & kivNodeCapturing) != 0 ? 1 : 0;
  if (getNodeType() == kivNodeTypeElement) {
    // The whole subtree below an element, as it stands.
    for (KivDOMNode child = getFirstChild(); child.getRealObj() != nullptr;
         child = child.getNextSibling())
      child.captureChangesON();
  }
  _nodeFlags |= kivNodeCapturing;
  return old;
}

int KivRDOMNode::captureChangesOFF() {
  int old = (_nodeFlags & kivNodeCapturing) != 0 ? 1 : 0;
  if (getNodeType() == kivNodeTypeElement) {
    for (KivDOMNode child = getFirstChild(); child.getRealObj() != nullptr;
         child = child.getNextSibling())
      child.captureChangesOFF();
  }
  _nodeFlags &= ~static_cast<uint32_t>(kivNodeCapturing);
  KivRObject *dropped = _changes;  // the records go after the field is empty
  _changes = nullptr;
  if (dropped != nullptr) dropped->release();
  return old;
}

KivDOMElement KivRDOMNode::getChanges() {
  if (_changes == nullptr) {
    KivDOMElement changes(getObject(static_cast<long>(kivClassDomElement)));
    KivRObject *made = changes.getRealKivObj();
    if (made == nullptr) {
      // No factory: the element is built here, owned by this node's service.
      made = new KivRDOMElement(0L, KivDOMOwner{nullptr});
      if (made == nullptr) return KivDOMElement();
      changes = kivDOMHandle<KivDOMElement>(made);
      changes.setService(getService());
    }
    changes.setNodeID(kivTagKIVDeltas);
    made->addRef();
    _changes = made;
  }
  return kivDOMHandle<KivDOMElement>(_changes);
}

int KivRDOMNode::capturingChanges() { return (_nodeFlags & kivNodeCapturing) != 0 ? 1 : 0; }

void KivRDOMNode::setNodePersistence(int persistent) {
  if (persistent != 0)
    _nodeFlags &= ~static_cast<uint32_t>(kivNodeNotPersistent);
  else
    _nodeFlags |= kivNodeNotPersistent;
}

KivRDOMDocument *KivRDOMNode::_makerDocument() {
  KivRDOMDocument *owner = getOwnerRDocument();
  if (owner == nullptr) return kivDOMDefaultDocument();
  owner->addRef();
  return owner;
}

KivDOMElement KivRDOMNode::_newRecord(long tag) {
  KivRDOMDocument *maker = _makerDocument();
  if (maker != nullptr) {
    KivDOMElement record = maker->createElement(tag);
    maker->release();
    return record;
  }
  return kivDOMHandle<KivDOMElement>(new KivRDOMElement(tag, KivDOMOwner{nullptr}));
}

void KivRDOMNode::_addRecord(KivDOMElement &record) {
  if (record.getRealObj() == nullptr) return;
  getChanges().appendChild(record);
}

void KivRDOMNode::_recordEdit(long tag, KivString const &before, KivString const &after) {
  KivDOMElement record = _newRecord(tag);
  KivRDOMElement *r = kivDOMReal<KivRDOMElement>(record);
  if (r == nullptr) return;
  r->set(KivString("Before"), before);
  r->set(KivString("After"), after);
  _addRecord(record);
}

// ---------------------------------------------------------------------------
// The path of a node.

KivXPointer KivRDOMNode::getXPointer(KivDOMElement const &root) {
  KivString const rootName = root.getNodeName();
  KivString const dot(".");
  KivString path = getNodeName();
  if (path.getRealObj() == nullptr) path = KivString("");
  for (KivDOMNode up = getParentNode(); up.getRealObj() != nullptr; up = up.getParentNode()) {
    KivString name = up.getNodeName();
    if (name.equals(rootName) != 0) break;
    if (name.getRealObj() == nullptr) name = KivString("");
    path = name.concat(dot).concat(path);
  }
  return KivXPointer(path);
}
