// KivDOMParentNode: the handle of a node that holds children (elements,
// documents, fragments, document types).
//
// A parent node holds either a chain of child nodes (one counted reference
// on each) or one inline typed value (a string, a number, a boolean, a date
// or an object appended into the empty node) that becomes a text child the
// first time a caller walks the children (getFirstChild, getLastChild, item,
// appendChild, insert). getLength and hasChildNodes count an inline value
// as one child without converting it. getChildNodes answers a live view of
// the children (a new view each call, holding this node).
//
// A node is never in two chains: appending or inserting a node that is in
// another chain first takes it out of that chain (and logs "Attempt to make
// a child have two parents"). Appending, inserting or replacing with this
// node or one of its ancestors changes nothing and answers empty.
//
// insert (node, index) puts the node before the child at the zero-based
// index (an index of 0 or less: first), or last when the index is past the
// end; it takes this node's lock for the whole call. item (index) answers
// the child at a zero-based index (0 or less: the first), empty past the end.
// setChild (object) replaces the whole content by the object as a typed
// append would store it; setParent (object) makes a document the owner of a
// detached node.
#ifndef KIV_KIVDOMPARENTNODE_H
#define KIV_KIVDOMPARENTNODE_H

#include <KivDOMChildNode.h>

class KivDate;
class KivRDate;
class KivRString;
class KivRDOMChildNode;
class KivRDOMElement;
class KivRPooledMemoryAllocator;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMParentNode_CLASS                                                                    \
  (KivDOMParentNode, KivDOMChildNode, KivRDOMParentNode, KivRDOMChildNode, kivClassDomParentNode, \
   SAFE)
#define KivDOMParentNode_BRIDGES(X, C)                                                             \
  X(C, void, insert, (KivDOMNode & node, long index), (node, index))                               \
  X(C, KivDOMNode, item, (long index), (index))                                                    \
  X(C, long, getLength, (), ())                                                                    \
  X(C, void, setChild, (KivObject & object), (object))                                             \
  X(C, void, setParent, (KivObject & object), (object))                                            \
  KIV_REAL_ONLY_LINE(X,                                                                            \
                     virtual void appendChild(double value, KivRPooledMemoryAllocator *memory);)   \
  KIV_REAL_ONLY_LINE(X, virtual void appendChild(float value, KivRPooledMemoryAllocator *memory);) \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void appendChild(long long value, KivRPooledMemoryAllocator *memory);)            \
  KIV_REAL_ONLY_LINE(X, virtual void appendChild(int value, KivRPooledMemoryAllocator *memory);)   \
  KIV_REAL_ONLY_LINE(X, virtual void appendChild(long value, KivRPooledMemoryAllocator *memory);)  \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void appendChild(KivRObject *object, KivRPooledMemoryAllocator *memory);)         \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void appendChild(KivObject &object, KivRPooledMemoryAllocator *memory);)          \
  KIV_REAL_ONLY_LINE(X,                                                                            \
                     virtual void appendChild(KivRDate *date, KivRPooledMemoryAllocator *memory);) \
  KIV_REAL_ONLY_LINE(X,                                                                            \
                     virtual void appendChild(KivDate &date, KivRPooledMemoryAllocator *memory);)  \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void appendChild(KivRString *string, KivRPooledMemoryAllocator *memory);)         \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void appendChild(KivString const &string, KivRPooledMemoryAllocator *memory);)    \
  KIV_REAL_ONLY_LINE(                                                                              \
      X, virtual void appendChild(KivRDOMChildNode *child, KivRPooledMemoryAllocator *memory);)    \
  KIV_REAL_ONLY_LINE(X, virtual KivRDOMElement *getNamedItem(long tag, KivDOMNode &after);)

class KIV_API KivDOMParentNode : public KivDOMChildNode {
  KIV_HANDLE_CLASS(KivDOMParentNode)
};

KIV_BRIDGE_DECLARE(KivDOMParentNode)

#endif
