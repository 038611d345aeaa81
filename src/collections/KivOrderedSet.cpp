/*
 * Keeps a sorted set of object handles without duplicates by storing a heap copy of each in a
 * red-black tree. An addition copies the handle before the tree sees it, and the set frees that
 * copy on a refused insert, on removal and in its destructor. Look-ups and begin() answer
 * iterators that hold a node of this tree, or empty iterator handles when there is no entry to
 * point at.
 */
#include <KivString.h>

#include <cstdint>

#include "collections/KivROrderedSet.h"
#include "collections/KivROrderedSetIterator.h"

namespace {

// The order of a set without a less-than function: the identity of the
// entries' real objects.
int identityLess(void *a, void *b) {
  uintptr_t const x = reinterpret_cast<uintptr_t>(static_cast<KivObject *>(a)->getRealKivObj());
  uintptr_t const y = reinterpret_cast<uintptr_t>(static_cast<KivObject *>(b)->getRealKivObj());
  return x < y;
}

}  // namespace

KIV_BRIDGE_DEFINE(KivOrderedSet)

KivROrderedSet::KivROrderedSet() : tree(identityLess) {}

KivROrderedSet::~KivROrderedSet() {
  // Releases the stored copies; the tree member frees its nodes afterwards.
  _KivOrderedSetIter it = tree.begin();
  for (int32_t i = 0; i < tree.count && it != tree.end(); ++i, ++it) {
    KivObject *copy = static_cast<KivObject *>(*it);
    if (copy) copy->freeBridge();
  }
}

KivObject KivROrderedSet::createAnother() { return KivOrderedSet(new KivROrderedSet()); }

int KivROrderedSet::equals(KivObject const &) { return 0; }

KivString KivROrderedSet::toString() { return KivString(); }

// Only the function changes. Stored nodes keep their places, so the new order must agree with
// theirs unless the set is empty.
void KivROrderedSet::setComparator(int (*less)(void *, void *)) {
  tree.less = less ? less : identityLess;
}

long KivROrderedSet::size() { return tree.count; }

KivObject KivROrderedSet::put(KivObject &element) {
  KivObject *copy = element.newBridge();
  // A result of 0 means an equivalent entry or a failed node allocation; the tree did not take the
  // copy.
  if (copy && tree.insert_unique(copy) == 0) copy->freeBridge();
  return KivObject();
}

KivOrderedSetIterator KivROrderedSet::find(KivObject &key) {
  _KivOrderedSetIter it = tree.find(&key);
  if (it == tree.end()) return KivOrderedSetIterator();
  return KivOrderedSetIterator(new KivROrderedSetIterator(this, it.node));
}

long KivROrderedSet::remove(KivObject &key) {
  _KivOrderedSetIter it = tree.find(&key);
  if (it == tree.end()) return 0;
  // Read before the erase, which frees the node holding this pointer.
  KivObject *copy = static_cast<KivObject *>(*it);
  tree.erase(it);
  if (copy) copy->freeBridge();
  return 1;
}

KivOrderedSetIterator KivROrderedSet::begin() {
  if (!tree.valid() || tree.header->left == tree.header) return KivOrderedSetIterator();
  return KivOrderedSetIterator(new KivROrderedSetIterator(this, tree.header->left));
}
