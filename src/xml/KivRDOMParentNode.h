// KivRDOMParentNode: a node that holds a chain of children or one inline
// typed value.
//
// Content kinds: 0 a chain (first child in the content, last child in its
// own field, one counted reference on each child), 1 an inline string
// (counted), 2 a 32-bit integer, 3 a date (counted), 4 a boolean, 5 a 64-bit
// integer, 6 a float, 7 a double, 8 an object appended as a value into the
// empty node that is not a node (counted; it becomes a text child holding
// its toString when the chain is first needed), 9 a heap handle that
// setChild stored. Kinds 1 to 9 become a text child at the first operation
// that needs the chain.
//
// Releasing a parent frees its chain without recursion: a child whose last
// reference the parent holds goes onto a per-thread queue that the
// outermost release drains. Children still held elsewhere are detached
// onto the factory's default document (none when there is none).
#ifndef KIV_XML_KIVRDOMPARENTNODE_H
#define KIV_XML_KIVRDOMPARENTNODE_H

#include <KivDOMParentNode.h>

#include <cstdint>

#include "xml/KivRDOMChildNode.h"

class KivRString;

class KivRDOMParentNode : public KivRDOMChildNode {
  KIV_REAL_CLASS(KivDOMParentNode)

 public:
  enum : int8_t {
    kivContentChain = 0,
    kivContentString = 1,
    kivContentLong = 2,
    kivContentDate = 3,
    kivContentBool = 4,
    kivContentLongLong = 5,
    kivContentFloat = 6,
    kivContentDouble = 7,
    kivContentObject = 8,
    kivContentHandle = 9
  };

  // The content: the first child or an inline value.
  union ChildValue {
    KivRDOMChildNode *first;
    KivRString *string;
    int32_t integer;
    KivRObject *object;  // kinds 3 and 8
    int boolean;
    long long longValue;
    float floatValue;
    double doubleValue;
    KivObject *handle;
  };

  KivRDOMParentNode();
  explicit KivRDOMParentNode(KivDOMOwner owner);
  ~KivRDOMParentNode() override;

  using KivRDOMNode::appendChild;

  KivObject createAnother() override;
  KivDOMNode appendChild(KivDOMNode const &node) override;
  KivDOMNode getFirstChild() override;
  KivDOMNode getFirstChild(long nodeType) override;
  KivDOMNode getLastChild() override;
  int hasChildNodes() override;
  KivDOMNode removeChild(KivDOMNode &node) override;
  KivDOMNode replaceChild(KivDOMNode const &newNode, KivDOMNode const &oldNode) override;
  KivDOMNodeList getChildNodes() override;

  // The content as it stands, for readers that do not convert it (typed
  // getters, the writer, walks).
  int8_t _contentKind() const { return _kind; }
  ChildValue const &_content() const { return _value; }
  // The first child after converting an inline value; null when empty.
  KivRDOMChildNode *_firstChild();
  // Whether node is this node or one of its ancestors through chains.
  bool _isSelfOrAncestor(KivRDOMNode *node);

 protected:
  // Turns an inline value (kinds 1 to 9) into a text child.
  void _unSmashLeaf(KivRPooledMemoryAllocator *memory);
  // Takes child out of this chain (links cleared; the reference stays with
  // the caller to release).
  void _unlink(KivRDOMChildNode *child);
  // Releases the content as destruction does; the node is empty after.
  void _releaseContent();

 private:
  // The text of an inline value (kinds 1 to 9).
  KivString _inlineText();
  // Links child (one reference already taken for this chain) after last,
  // or before next (null: at the end).
  void _linkBefore(KivRDOMChildNode *child, KivRDOMChildNode *next);
  // The common step of append and insert: a guarded child gets this
  // node's reference, leaves another chain, and is linked before next.
  bool _adopt(KivRDOMChildNode *child, KivRDOMChildNode *next, KivRPooledMemoryAllocator *memory);

  int8_t _kind;
  ChildValue _value;
  KivRDOMChildNode *_last;
};

#endif
