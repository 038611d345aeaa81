/*
 * Walks a set in order and hands its entries out as handles. The constructor takes a reference on
 * the set and the destructor gives it back, so the owner of the nodes stays alive as long as the
 * position. get() reads the current entry, while nextElement() steps first and then reads through
 * get().
 */
#include <KivString.h>

#include "collections/KivROrderedSet.h"
#include "collections/KivROrderedSetIterator.h"
#include "collections/_KivOrderedSetImpl.h"

KIV_BRIDGE_DEFINE(KivOrderedSetIterator)

KivROrderedSetIterator::KivROrderedSetIterator() : set(nullptr), node(nullptr) {}

KivROrderedSetIterator::KivROrderedSetIterator(KivROrderedSet *s, _KivRedBlackTreeNode *n)
    : set(s), node(n) {
  if (set) set->addRef();
}

KivROrderedSetIterator::~KivROrderedSetIterator() {
  if (set) set->release();
}

KivObject KivROrderedSetIterator::createAnother() {
  return KivOrderedSetIterator(new KivROrderedSetIterator());
}

int KivROrderedSetIterator::equals(KivObject const &) { return 0; }

KivString KivROrderedSetIterator::toString() { return KivString(); }

KivObject KivROrderedSetIterator::get() {
  if (!set || !node || node == set->tree.header) return KivObject();
  KivObject const *stored = static_cast<KivObject *>(node->value);
  return stored ? KivObject(*stored) : KivObject();
}

// With entries a and b, an iterator from begin() answers a from get(), then b from nextElement(),
// then an empty handle.
KivObject KivROrderedSetIterator::nextElement() {
  // At the end the position stays there: moving on from the header would
  // start the walk again.
  if (!set || !node || node == set->tree.header) return KivObject();
  _KivOrderedSetIter it(node);
  ++it;
  node = it.node;
  return get();
}
