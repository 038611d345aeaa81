// _KivOrderedSetImpl: a red-black tree of untyped values kept in the order
// of a caller's less-than function.
//
// The tree never frees, copies or inspects its values; it only hands them to
// the less-than function. Two values are equivalent when neither orders
// before the other, and the tree keeps no two equivalent values. Without a
// less-than function the values are ordered by their addresses.
//
// A header node anchors the tree and is its end position: its parent is the
// root, its left the smallest node and its right the largest (both the header
// itself when the tree is empty), its colour always red. Nodes and the header
// come from the C heap one at a time.
//
// The tree has no lock; its users serialise access. Erasing a node
// invalidates the positions on that node and no others.
#ifndef KIV_COLLECTIONS_KIVORDEREDSETIMPL_H
#define KIV_COLLECTIONS_KIVORDEREDSETIMPL_H

#include <KivMemory.h>

#include <cstdint>

// Non-zero when the first value orders before the second.
typedef int (*_KivOrderedSetLess)(void *, void *);

enum : uint32_t { _KIV_RB_RED = 0, _KIV_RB_BLACK = 1 };

struct _KivRedBlackTreeNode {
  uint32_t color;
  _KivRedBlackTreeNode *parent;  // the root's parent is the header
  _KivRedBlackTreeNode *left;
  _KivRedBlackTreeNode *right;
  void *value;
};

// A position: a node of a tree, or its header (the end).
class _KivOrderedSetIter {
 public:
  _KivRedBlackTreeNode *node;

  _KivOrderedSetIter() {}  // position left unset
  explicit _KivOrderedSetIter(_KivRedBlackTreeNode *n) : node(n) {}
  _KivOrderedSetIter(_KivOrderedSetIter const &other) = default;
  _KivOrderedSetIter &operator=(_KivOrderedSetIter const &other) = default;

  void *operator*() const { return node->value; }

  _KivOrderedSetIter &operator++() {
    _M_increment();
    return *this;
  }
  _KivOrderedSetIter operator++(int) {
    _KivOrderedSetIter before = *this;
    _M_increment();
    return before;
  }
  _KivOrderedSetIter &operator--() {
    _M_decrement();
    return *this;
  }
  _KivOrderedSetIter operator--(int) {
    _KivOrderedSetIter before = *this;
    _M_decrement();
    return before;
  }

  bool operator==(_KivOrderedSetIter const &other) const { return node == other.node; }
  bool operator!=(_KivOrderedSetIter const &other) const { return node != other.node; }

  // Next node in order; from the largest node, the end. Not for the end itself.
  void _M_increment();
  // Previous node in order; from the end, the largest node.
  void _M_decrement();
};

class _KivOrderedSetImpl {
 public:
  KIV_CLASS_ALLOCATOR

  int32_t count;
  _KivOrderedSetLess less;       // may be null: order by address
  _KivRedBlackTreeNode *header;  // null only when it could not be allocated

  explicit _KivOrderedSetImpl(_KivOrderedSetLess lessThan = nullptr);
  ~_KivOrderedSetImpl();

  _KivOrderedSetImpl(_KivOrderedSetImpl const &) = delete;
  // Copies the node structure (shape, colours and value pointers) and the
  // less-than function of another tree. When a node cannot be allocated the
  // tree is left empty.
  _KivOrderedSetImpl &operator=(_KivOrderedSetImpl const &other);

  // False when the header could not be allocated; such a tree stores nothing.
  bool valid() const { return header != nullptr; }

  int32_t size() const { return count; }
  _KivOrderedSetIter begin() const { return _KivOrderedSetIter(header ? header->left : nullptr); }
  _KivOrderedSetIter end() const { return _KivOrderedSetIter(header); }

  // The new count when the value was inserted; 0 when an equivalent value is
  // stored already (or a node could not be allocated): nothing changes then
  // and the caller still owns the value.
  int32_t insert_unique(void *value);
  // The same, placing the value beside the hint when it fits there.
  int32_t insert_unique(_KivOrderedSetIter hint, void *value);

  _KivOrderedSetIter find(void *key) const;
  _KivOrderedSetIter lower_bound(void *key) const;
  _KivOrderedSetIter upper_bound(void *key) const;

  // Unlinks and frees the node at a position that is not the end.
  void erase(_KivOrderedSetIter position);
  // Erases [first, last).
  void erase(_KivOrderedSetIter first, _KivOrderedSetIter last);
  // Frees every node; the values are not touched.
  void clear();
  // Frees the subtree under a node, nodes only.
  static void _M_erase(_KivRedBlackTreeNode *node);

  // Exchanges header, count and less-than function.
  void swap(_KivOrderedSetImpl &other);

  // Consistency of colours, order, black heights and the header's links.
  bool verify() const;

 private:
  bool _less(void *a, void *b) const {
    return less ? less(a, b) != 0 : reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  }
  int32_t _insert(_KivRedBlackTreeNode *x, _KivRedBlackTreeNode *y, void *value);
  void _resetHeader();
};

#endif
