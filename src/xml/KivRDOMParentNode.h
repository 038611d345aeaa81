// KivRDOMParentNode: a node that holds a chain of children or one inline
// typed value.
//
// Content kinds: 0 a chain (first child in the content, last child in its
// own field, one counted reference on each child), 1 an inline string
// (counted), 2 a 32-bit integer, 3 a date (counted), 4 a boolean, 5 a 64-bit
// integer, 6 a float, 7 a double, 8 an object appended as a value into the
// empty node that is not a node (counted). Kinds 1 to 8 become a text child
// (holding the value's text, an object's toString) at the first operation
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
    kivContentObject = 8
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
  };

  KivRDOMParentNode();
  explicit KivRDOMParentNode(KivDOMOwner owner);
  ~KivRDOMParentNode() override;

  using KivRDOMNode::appendChild;

  KivObject createAnother() override;
  int isOfType(long classID) override;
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
  // The text of an inline value (kinds 1 to 8); an empty handle otherwise.
  KivString _inlineText();
  // Counts every relink of the chain and every conversion or release of
  // the content: a reader's cached position is good while it is unchanged.
  uint64_t _chainChanges() const { return _changeCount; }
  // Links child right after ref (a child of this chain; else at the end),
  // recording "AppendChild" when capturing, as appendChild does.
  void _insertAfter(KivRDOMChildNode *child, KivRDOMChildNode *ref);
  // Whether node is this node or one of its ancestors through chains.
  bool _isSelfOrAncestor(KivRDOMNode *node);

 protected:
  // Turns an inline value (kinds 1 to 8) into a text child; false when the
  // text node cannot be made (the value stays).
  bool _unSmashLeaf(KivRPooledMemoryAllocator *memory);
  // Takes child out of this chain (links cleared; the reference stays with
  // the caller to release).
  void _unlink(KivRDOMChildNode *child);
  // Releases the content as destruction does; the node is empty after.
  void _releaseContent();

 private:
  bool _isEmpty() const { return _kind == kivContentChain && _value.first == nullptr; }
  // Appends a new text child holding text.
  void _appendText(KivString const &text);
  // The guard of every step that links a node: false (with a debug line)
  // when child is this node or one of its ancestors.
  bool _mayHold(KivRDOMChildNode *child);
  // The common step of append, insert and replace: converts an inline
  // value, takes this node's reference on child and takes child out of a
  // chain it is in. False (nothing changed) when the value cannot be
  // converted. The caller links child (_linkBefore) and sets its link.
  bool _adopt(KivRDOMChildNode *child, KivRPooledMemoryAllocator *memory);
  // Links child before next (null: at the end).
  void _linkBefore(KivRDOMChildNode *child, KivRDOMChildNode *next);
  // Detaches a child taken out of this chain onto the default document and
  // releases this node's reference on it.
  void _letGo(KivRDOMChildNode *child);

  int8_t _kind;
  ChildValue _value;
  KivRDOMChildNode *_last;
  uint64_t _changeCount;
};

#endif
