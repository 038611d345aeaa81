// Child nodes: parent and sibling links, and the counted link of a
// detached node to its document.
#include <KivDOMChildNode.h>
#include <KivDOMDocument.h>
#include <KivDOMNode.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMChildNode.h"
#include "xml/KivRDOMDocument.h"

KIV_BRIDGE_DEFINE(KivDOMChildNode)

KivRDOMChildNode::KivRDOMChildNode()
    : _parent(nullptr), _next(nullptr), _previous(nullptr), _link(0) {
  // Detached, owned by the default document (its reference is ours now).
  KivRDOMDocument *home = kivDOMDefaultDocument();
  if (home != nullptr) {
    _parent = home;
    _link = kivLinkHoldsParent;
  }
}

KivRDOMChildNode::KivRDOMChildNode(KivDOMOwner owner)
    : _parent(nullptr), _next(nullptr), _previous(nullptr), _link(0) {
  if (owner.document != nullptr) {
    owner.document->addRef();
    _parent = owner.document;
    _link = kivLinkHoldsParent;
  }
}

KivRDOMChildNode::~KivRDOMChildNode() {
  if ((_link & kivLinkHoldsParent) != 0) _parent->release();
}

KivObject KivRDOMChildNode::createAnother() { return KivObject(new KivRDOMChildNode()); }

int KivRDOMChildNode::isOfType(long classID) {
  return classID == kivClassDomChildNode ? 1 : KivRDOMNode::isOfType(classID);
}

void KivRDOMChildNode::_setLink(KivRDOMParentNode *parent, bool inChain) {
  KivRDOMParentNode *old = _parent;
  bool const oldHeld = (_link & kivLinkHoldsParent) != 0;
  _parent = parent;
  _link = inChain ? kivLinkInChain : 0;
  if (!inChain && parent != nullptr && KivBridgeCore::asReal<KivRDOMDocument>(parent) != nullptr) {
    parent->addRef();
    _link |= kivLinkHoldsParent;
  }
  // Last: the old document may go with this reference.
  if (oldHeld) old->release();
}

void KivRDOMChildNode::setParentNode(KivRDOMParentNode *parent) { _setLink(parent, false); }

KivDOMNode KivRDOMChildNode::getParentNode() { return kivDOMHandle<KivDOMNode>(_parent); }
KivDOMNode KivRDOMChildNode::getNextSibling() { return kivDOMHandle<KivDOMNode>(_next); }
KivDOMNode KivRDOMChildNode::getPreviousSibling() { return kivDOMHandle<KivDOMNode>(_previous); }

KivDOMNode KivRDOMChildNode::getNextSibling(long nodeType) {
  for (KivRDOMChildNode *n = _next; n != nullptr; n = n->_next)
    if (n->getNodeType() == nodeType) return kivDOMHandle<KivDOMNode>(n);
  return KivDOMNode();
}

KivDOMDocument KivRDOMChildNode::getOwnerDocument() {
  return kivDOMHandle<KivDOMDocument>(getOwnerRDocument());
}

// The first document up the parent links (a loop: trees may be deep).
KivRDOMDocument *KivRDOMChildNode::getOwnerRDocument() {
  for (KivRDOMChildNode *n = this; n != nullptr;) {
    KivRDOMParentNode *up = n->_parent;
    if (up == nullptr) return nullptr;
    KivRDOMDocument *doc = KivBridgeCore::asReal<KivRDOMDocument>(up);
    if (doc != nullptr) return doc;
    n = up;
  }
  return nullptr;
}
