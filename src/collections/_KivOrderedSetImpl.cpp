/*
 * Implements the tree behind the ordered set: search, insertion, erasure, copying and stepping
 * from node to node. An insertion descends to a free link, rules out an equivalent neighbour,
 * links a red node and then repairs the colours; an erasure unlinks first and repairs afterwards.
 * The header's parent, left and right links must be kept in step with the root and the two
 * extremes, because begin(), end() and the stepping code depend on them. Searches are templates
 * over the two orders, chosen once per call by whether a less-than function is set.
 */
#include "collections/_KivOrderedSetImpl.h"

#include <cstdlib>
#include <utility>

typedef _KivRedBlackTreeNode Node;

namespace {

Node *newNode(void *value, uint32_t color) {
  Node *n = static_cast<Node *>(std::malloc(sizeof(Node)));
  if (n) {
    n->color = color;
    n->parent = n->left = n->right = nullptr;
    n->value = value;
  }
  return n;
}

Node *minimum(Node *x) {
  while (x->left) x = x->left;
  return x;
}

Node *maximum(Node *x) {
  while (x->right) x = x->right;
  return x;
}

// x must have a right child. The root is tested first because its parent is the header, whose left
// and right links name the extremes and must not be treated as child links.
void rotateLeft(Node *x, Node *&root) {
  Node *y = x->right;
  x->right = y->left;
  if (y->left) y->left->parent = x;
  y->parent = x->parent;
  if (x == root)
    root = y;
  else if (x == x->parent->left)
    x->parent->left = y;
  else
    x->parent->right = y;
  y->left = x;
  x->parent = y;
}

void rotateRight(Node *x, Node *&root) {
  Node *y = x->left;
  x->left = y->right;
  if (y->right) y->right->parent = x;
  y->parent = x->parent;
  if (x == root)
    root = y;
  else if (x == x->parent->right)
    x->parent->right = y;
  else
    x->parent->left = y;
  y->right = x;
  x->parent = y;
}

// Missing children count as black leaves.
bool isBlack(Node const *x) { return x == nullptr || x->color == _KIV_RB_BLACK; }

// Repairs a red node under a red parent. The test against root has to come first, since the header
// above the root is red as well. A red parent is not the root, which is black, so the grandparent
// is a real node. Inserting 1, 2, 3 in that order ends with 2 black at the root and 1 and 3 red
// below it.
void rebalanceAfterInsert(Node *x, Node *&root) {
  x->color = _KIV_RB_RED;
  while (x != root && x->parent->color == _KIV_RB_RED) {
    Node *grand = x->parent->parent;
    if (x->parent == grand->left) {
      Node *uncle = grand->right;
      if (uncle && uncle->color == _KIV_RB_RED) {
        x->parent->color = _KIV_RB_BLACK;
        uncle->color = _KIV_RB_BLACK;
        grand->color = _KIV_RB_RED;
        // Recolouring may have given the grandparent a red parent, so the check goes on two levels
        // up.
        x = grand;
      } else {
        // An inner grandchild is first turned into an outer one, so that the single rotation at
        // the grandparent settles the case.
        if (x == x->parent->right) {
          x = x->parent;
          rotateLeft(x, root);
        }
        x->parent->color = _KIV_RB_BLACK;
        grand->color = _KIV_RB_RED;
        rotateRight(grand, root);
      }
    } else {
      Node *uncle = grand->left;
      if (uncle && uncle->color == _KIV_RB_RED) {
        x->parent->color = _KIV_RB_BLACK;
        uncle->color = _KIV_RB_BLACK;
        grand->color = _KIV_RB_RED;
        x = grand;
      } else {
        if (x == x->parent->left) {
          x = x->parent;
          rotateRight(x, root);
        }
        x->parent->color = _KIV_RB_BLACK;
        grand->color = _KIV_RB_RED;
        rotateLeft(grand, root);
      }
    }
  }
  // The recolouring above may have reached the root and left it red.
  root->color = _KIV_RB_BLACK;
}

// Unlinks z from the tree under header and rebalances; answers the node that
// left the tree (always z, whose value stays with it).
Node *rebalanceForErase(Node *z, Node *header) {
  // These are references into the header, so assigning to them, or passing root to a rotation,
  // updates the header itself.
  Node *&root = header->parent;
  Node *&leftmost = header->left;
  Node *&rightmost = header->right;
  Node *y = z;
  Node *x = nullptr;
  // x, the child that moves up, may be null, so its parent is tracked separately.
  Node *xParent = nullptr;

  if (y->left == nullptr)
    x = y->right;
  else if (y->right == nullptr)
    x = y->left;
  else {
    y = minimum(y->right);
    x = y->right;
  }

  if (y != z) {
    // Two children: y (z's successor) takes z's place.
    z->left->parent = y;
    y->left = z->left;
    if (y != z->right) {
      xParent = y->parent;
      if (x) x->parent = y->parent;
      y->parent->left = x;
      y->right = z->right;
      z->right->parent = y;
    } else {
      // y is z's own right child here and keeps its right subtree, so x stays under y.
      xParent = y;
    }
    if (root == z)
      root = y;
    else if (z->parent->left == z)
      z->parent->left = y;
    else
      z->parent->right = y;
    y->parent = z->parent;
    // z now carries the colour that vanished from y's old place, which is what the test below must
    // look at. The extremes need no update in this branch, since a node with two children is
    // neither.
    std::swap(y->color, z->color);
  } else {
    xParent = z->parent;
    if (x) x->parent = z->parent;
    if (root == z)
      root = x;
    else if (z->parent->left == z)
      z->parent->left = x;
    else
      z->parent->right = x;
    // Erasing the only node makes both extremes its parent, the header, which is the empty state.
    if (leftmost == z) leftmost = z->right == nullptr ? z->parent : minimum(x);
    if (rightmost == z) rightmost = z->left == nullptr ? z->parent : maximum(x);
  }

  // Taking out a red node changes no black count. Otherwise paths through x are one black node
  // short, and the loop moves that shortage up or removes it.
  if (z->color != _KIV_RB_RED) {
    while (x != root && isBlack(x)) {
      if (x == xParent->left) {
        // The sibling exists, because its side has at least one black node more than x's side.
        Node *w = xParent->right;
        // A red sibling is rotated above the parent, which leaves x with a black sibling for the
        // cases below.
        if (w->color == _KIV_RB_RED) {
          w->color = _KIV_RB_BLACK;
          xParent->color = _KIV_RB_RED;
          rotateLeft(xParent, root);
          w = xParent->right;
        }
        // Painting the sibling red evens out both sides, so the shortage passes to the parent.
        if (isBlack(w->left) && isBlack(w->right)) {
          w->color = _KIV_RB_RED;
          x = xParent;
          xParent = xParent->parent;
        } else {
          // Only the inner child is red: rotate it outwards, as the final rotation needs a red
          // outer child.
          if (isBlack(w->right)) {
            if (w->left) w->left->color = _KIV_RB_BLACK;
            w->color = _KIV_RB_RED;
            rotateRight(w, root);
            w = xParent->right;
          }
          // This rotation gives x's side the missing black node and keeps the colour at the top of
          // the subtree, so nothing above needs repair.
          w->color = xParent->color;
          xParent->color = _KIV_RB_BLACK;
          if (w->right) w->right->color = _KIV_RB_BLACK;
          rotateLeft(xParent, root);
          break;
        }
      } else {
        Node *w = xParent->left;
        if (w->color == _KIV_RB_RED) {
          w->color = _KIV_RB_BLACK;
          xParent->color = _KIV_RB_RED;
          rotateRight(xParent, root);
          w = xParent->left;
        }
        if (isBlack(w->right) && isBlack(w->left)) {
          w->color = _KIV_RB_RED;
          x = xParent;
          xParent = xParent->parent;
        } else {
          if (isBlack(w->left)) {
            if (w->right) w->right->color = _KIV_RB_BLACK;
            w->color = _KIV_RB_RED;
            rotateLeft(w, root);
            w = xParent->left;
          }
          w->color = xParent->color;
          xParent->color = _KIV_RB_BLACK;
          if (w->left) w->left->color = _KIV_RB_BLACK;
          rotateRight(xParent, root);
          break;
        }
      }
    }
    // A red x takes up the shortage by turning black; at the root it affects all paths alike.
    if (x) x->color = _KIV_RB_BLACK;
  }
  return z;
}

// Copies the subtree x under parent; null when a node could not be
// allocated, with nothing of the partial copy left behind.
Node *copySubtree(Node const *x, Node *parent) {
  // Recurses into right subtrees and loops down the left spine. Each new node is linked before its
  // own right subtree is copied, and newNode starts with null links, so _M_erase(top) can free a
  // partial copy at any point.
  Node *top = newNode(x->value, x->color);
  if (!top) return nullptr;
  top->parent = parent;
  if (x->right) {
    top->right = copySubtree(x->right, top);
    if (!top->right) {
      _KivOrderedSetImpl::_M_erase(top);
      return nullptr;
    }
  }
  Node *p = top;
  for (x = x->left; x; x = x->left) {
    Node *y = newNode(x->value, x->color);
    if (!y) {
      _KivOrderedSetImpl::_M_erase(top);
      return nullptr;
    }
    p->left = y;
    y->parent = p;
    if (x->right) {
      y->right = copySubtree(x->right, y);
      if (!y->right) {
        _KivOrderedSetImpl::_M_erase(top);
        return nullptr;
      }
    }
    p = y;
  }
  return top;
}

// Counts black nodes from node up to root, both included; a null node gives 0.
int blackCount(Node const *node, Node const *root) {
  int sum = 0;
  for (; node; node = node->parent) {
    if (node->color == _KIV_RB_BLACK) ++sum;
    if (node == root) break;
  }
  return sum;
}

// The two orders, as function objects so that the search loops read the
// less-than function once.
struct CallLess {
  _KivOrderedSetLess fn;
  bool operator()(void *a, void *b) const { return fn(a, b) != 0; }
};

struct AddressLess {
  bool operator()(void *a, void *b) const {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  }
};

// The last node where the descent turned left is the first one not ordered before key, or the
// header if there is none. With 10, 20, 30, key 20 gives 20 and key 25 gives 30.
template <class Less>
Node *lowerBound(Node *header, void *key, Less lt) {
  Node *y = header;
  for (Node *x = header->parent; x;) {
    if (!lt(x->value, key)) {
      y = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return y;
}

// The first node ordered after key: with 10, 20, 30, key 20 gives 30 and key 30 gives the header.
template <class Less>
Node *upperBound(Node *header, void *key, Less lt) {
  Node *y = header;
  for (Node *x = header->parent; x;) {
    if (lt(key, x->value)) {
      y = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return y;
}

template <class Less>
Node *findNode(Node *header, void *key, Less lt) {
  Node *y = lowerBound(header, key, lt);
  // The lower bound does not order before key; if key does not order before it either, the two are
  // equivalent.
  return (y == header || lt(key, y->value)) ? header : y;
}

// The descent of an insertion: y is the node to place under, x the link at
// which the descent stopped and comp the last comparison.
template <class Less>
Node *descend(Node *header, void *value, Less lt, bool &comp) {
  Node *y = header;
  // Stays true for an empty tree, so insert_unique takes its leftmost path with the header as y.
  comp = true;
  for (Node *x = header->parent; x;) {
    y = x;
    comp = lt(value, x->value);
    x = comp ? x->left : x->right;
  }
  return y;
}

}  // namespace

void _KivOrderedSetIter::_M_increment() {
  Node *x = node;
  if (x->right) {
    x = minimum(x->right);
  } else {
    Node *y = x->parent;
    // Climbs until it leaves a left subtree. In a one-node tree x becomes the header and y the
    // root; header->right is the root, so x stays at the header, the end.
    while (x == y->right) {
      x = y;
      y = y->parent;
    }
    // Seen from the header, the root's parent is the header again.
    if (x->right != y) x = y;
  }
  node = x;
}

// Must not be called on the smallest node; both insert_unique versions test for header->left
// before stepping back. The root also is its parent's parent, and only its black colour tells it
// from the header.
void _KivOrderedSetIter::_M_decrement() {
  Node *x = node;
  // The header is the only red node whose parent's parent is itself (the
  // empty tree's header has no parent at all).
  if (x->color == _KIV_RB_RED && (x->parent == nullptr || x->parent->parent == x)) {
    x = x->right;
  } else if (x->left) {
    x = maximum(x->left);
  } else {
    Node *y = x->parent;
    while (x == y->left) {
      x = y;
      y = y->parent;
    }
    x = y;
  }
  node = x;
}

_KivOrderedSetImpl::_KivOrderedSetImpl(_KivOrderedSetLess lessThan)
    : count(0), less(lessThan), header(newNode(nullptr, _KIV_RB_RED)) {
  if (header) _resetHeader();
}

_KivOrderedSetImpl::~_KivOrderedSetImpl() {
  clear();
  std::free(header);
}

void _KivOrderedSetImpl::_resetHeader() {
  header->color = _KIV_RB_RED;
  header->parent = nullptr;
  header->left = header;
  header->right = header;
  header->value = nullptr;
}

// Links a new node under y, on the left when x is non-null, and otherwise on the side the
// comparison picks. The chosen link must be free. The result is at least 1, so 0 can stand for a
// failed allocation.
int32_t _KivOrderedSetImpl::_insert(Node *x, Node *y, void *value) {
  Node *z = newNode(value, _KIV_RB_RED);
  if (!z) return 0;
  if (y == header || x != nullptr || _less(value, y->value)) {
    y->left = z;  // for the header this makes z the leftmost
    if (y == header) {
      header->parent = z;
      header->right = z;
    } else if (y == header->left) {
      header->left = z;
    }
  } else {
    y->right = z;
    if (y == header->right) header->right = z;
  }
  // The repair climbs through parent links, so this has to be set first.
  z->parent = y;
  rebalanceAfterInsert(z, header->parent);
  return ++count;
}

int32_t _KivOrderedSetImpl::insert_unique(void *value) {
  if (!header) return 0;
  bool comp;
  Node *y = less ? descend(header, value, CallLess{less}, comp)
                 : descend(header, value, AddressLess(), comp);
  _KivOrderedSetIter j(y);
  // Only the in-order predecessor of the free place can be equivalent to value. With 10, 20, 30
  // and 20 at the root, 25 stops left of 30, steps back to 20 and goes in, while a second 20 stops
  // at the same place and is refused.
  if (comp) {
    if (j.node == header->left) return _insert(nullptr, y, value);
    --j;
  }
  if (_less(j.node->value, value)) return _insert(nullptr, y, value);
  return 0;
}

int32_t _KivOrderedSetImpl::insert_unique(_KivOrderedSetIter hint, void *value) {
  if (!header) return 0;
  Node *h = hint.node;
  if (h == header->left) {
    // In an empty tree header->left is the header, which holds no value to compare with; the count
    // test keeps it out.
    if (count > 0 && _less(value, h->value)) return _insert(h, h, value);
    return insert_unique(value);
  }
  if (h == header) {
    if (_less(header->right->value, value)) return _insert(nullptr, header->right, value);
    return insert_unique(value);
  }
  _KivOrderedSetIter before = hint;
  --before;
  // value fits strictly between two neighbours, so one of the links between them is free: the
  // right of the first or else the left of the second.
  if (_less(before.node->value, value) && _less(value, h->value)) {
    if (before.node->right == nullptr) return _insert(nullptr, before.node, value);
    return _insert(h, h, value);
  }
  return insert_unique(value);
}

_KivOrderedSetIter _KivOrderedSetImpl::lower_bound(void *key) const {
  if (!header) return end();
  return _KivOrderedSetIter(less ? lowerBound(header, key, CallLess{less})
                                 : lowerBound(header, key, AddressLess()));
}

_KivOrderedSetIter _KivOrderedSetImpl::find(void *key) const {
  if (!header) return end();
  return _KivOrderedSetIter(less ? findNode(header, key, CallLess{less})
                                 : findNode(header, key, AddressLess()));
}

_KivOrderedSetIter _KivOrderedSetImpl::upper_bound(void *key) const {
  if (!header) return end();
  return _KivOrderedSetIter(less ? upperBound(header, key, CallLess{less})
                                 : upperBound(header, key, AddressLess()));
}

void _KivOrderedSetImpl::erase(_KivOrderedSetIter position) {
  std::free(rebalanceForErase(position.node, header));
  --count;
}

// In the loop, first++ moves on before the node it left is freed.
void _KivOrderedSetImpl::erase(_KivOrderedSetIter first, _KivOrderedSetIter last) {
  if (first == begin() && last == end()) {
    clear();
    return;
  }
  while (first != last) erase(first++);
}

// Recurses to the right and loops to the left, without rebalancing or touching the header; clear()
// therefore resets the header afterwards.
void _KivOrderedSetImpl::_M_erase(Node *x) {
  while (x) {
    _M_erase(x->right);
    Node *left = x->left;
    std::free(x);
    x = left;
  }
}

void _KivOrderedSetImpl::clear() {
  if (!header) return;
  _M_erase(header->parent);
  _resetHeader();
  count = 0;
}

_KivOrderedSetImpl &_KivOrderedSetImpl::operator=(_KivOrderedSetImpl const &other) {
  if (this == &other) return *this;
  clear();
  less = other.less;
  if (!header || !other.header || !other.header->parent) return *this;
  Node *root = copySubtree(other.header->parent, header);
  // The header is linked only to a complete copy, so a failure leaves the tree empty, though with
  // the other tree's less-than function.
  if (!root) return *this;
  header->parent = root;
  header->left = minimum(root);
  header->right = maximum(root);
  count = other.count;
  return *this;
}

// Each root's parent link points to its own header, which travels with it, so no node needs
// relinking.
void _KivOrderedSetImpl::swap(_KivOrderedSetImpl &other) {
  std::swap(header, other.header);
  std::swap(count, other.count);
  std::swap(less, other.less);
}

bool _KivOrderedSetImpl::verify() const {
  if (!header) return false;
  if (count == 0 || begin() == end())
    return count == 0 && header->left == header && header->right == header;
  Node const *root = header->parent;
  // The leftmost path sets the black count that every node without children must match.
  int const len = blackCount(header->left, root);
  for (_KivOrderedSetIter it = begin(); it != end(); ++it) {
    Node const *x = it.node;
    Node const *l = x->left;
    Node const *r = x->right;
    if (x->color == _KIV_RB_RED &&
        ((l && l->color == _KIV_RB_RED) || (r && r->color == _KIV_RB_RED)))
      return false;
    if (l && _less(x->value, l->value)) return false;
    if (r && _less(r->value, x->value)) return false;
    if (!l && !r && blackCount(x, root) != len) return false;
  }
  Node *rootNode = header->parent;
  return header->left == minimum(rootNode) && header->right == maximum(rootNode);
}
