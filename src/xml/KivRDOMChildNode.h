// KivRDOMChildNode: a node that can stand in a parent's child chain.
//
// Links are plain pointers: the parent holds one counted reference on each
// child of its chain, and a child in a chain holds nothing of its parent or
// siblings. A detached node (in no chain) names the document that owns it
// as its parent and holds one counted reference on it, so the document
// outlives the nodes it made; that reference goes when the node joins a
// chain, its link changes or it dies.
#ifndef KIV_XML_KIVRDOMCHILDNODE_H
#define KIV_XML_KIVRDOMCHILDNODE_H

#include <KivDOMChildNode.h>

#include <cstdint>

#include "xml/KivRDOMNode.h"

class KivRDOMDocument;
class KivRDOMParentNode;

// The owner that a constructor gives a new node instead of the factory's
// default document: a document, or null for none (a parentless node).
struct KivDOMOwner {
  KivRDOMDocument *document;
};

class KivRDOMChildNode : public KivRDOMNode {
  KIV_REAL_CLASS(KivDOMChildNode)

 public:
  // Owned by the factory's default document when there is one.
  KivRDOMChildNode();
  explicit KivRDOMChildNode(KivDOMOwner owner);
  ~KivRDOMChildNode() override;

  KivObject createAnother() override;
  KivDOMNode getParentNode() override;
  KivDOMNode getNextSibling() override;
  KivDOMNode getNextSibling(long nodeType) override;
  KivDOMNode getPreviousSibling() override;
  KivDOMDocument getOwnerDocument() override;
  KivRDOMDocument *getOwnerRDocument() override;

  // Sets the parent link (a document not holding this node in its chain
  // gets the node's counted reference); nothing else changes.
  virtual void setParentNode(KivRDOMParentNode *parent);

  // The link fields, for the parent's chain operations.
  KivRDOMParentNode *_parentLink() const { return _parent; }
  KivRDOMChildNode *_nextLink() const { return _next; }
  KivRDOMChildNode *_previousLink() const { return _previous; }
  bool _inChain() const { return (_link & kivLinkInChain) != 0; }

 private:
  friend class KivRDOMParentNode;
  enum : uint8_t { kivLinkInChain = 1, kivLinkHoldsParent = 2 };
  // Sets the link: in a chain of parent (holds nothing), or detached onto
  // parent (holding a document). Releases a held parent last.
  void _setLink(KivRDOMParentNode *parent, bool inChain);

  KivRDOMParentNode *_parent;
  KivRDOMChildNode *_next;
  KivRDOMChildNode *_previous;
  uint8_t _link;
};

#endif
