/*
 * Maps integer keys to long values by keeping heap-allocated pairs in an ordered set, which
 * compares them through a function on untyped pointers. The map owns the pairs and deletes them
 * itself. If the set could not be made, tree stays null and every operation does nothing or
 * answers 0 or null.
 */
#include <KivIntMap.h>

#include <new>

#include "collections/_KivOrderedSetImpl.h"

namespace {

int pairLess(void *a, void *b) {
  if (!a || !b) return 0;
  return static_cast<_KivIntMapPair *>(a)->key < static_cast<_KivIntMapPair *>(b)->key;
}

}  // namespace

KivIntMap::KivIntMap() : tree(new (std::nothrow) _KivOrderedSetImpl(pairLess)) {
  if (tree && !tree->valid()) {
    delete tree;
    tree = nullptr;
  }
}

KivIntMap::~KivIntMap() {
  if (!tree) return;
  for (_KivOrderedSetIter it = tree->begin(); it != tree->end(); ++it)
    delete static_cast<_KivIntMapPair *>(*it);
  delete tree;
}

void KivIntMap::setComparator(int (*less)(void *, void *)) {
  // Null restores the order by key. Pairs already stored are not rearranged.
  if (tree) tree->less = less ? less : pairLess;
}

long KivIntMap::size() { return tree ? tree->count : 0; }

_KivIntMapPair *KivIntMap::find(long key) {
  if (!tree) return nullptr;
  // A pair on the stack serves as the search key; pairLess ignores its value.
  _KivIntMapPair probe = {static_cast<int32_t>(key), 0};
  _KivOrderedSetIter it = tree->find(&probe);
  return it == tree->end() ? nullptr : static_cast<_KivIntMapPair *>(*it);
}

long KivIntMap::remove(long key) {
  if (!tree) return 0;
  _KivIntMapPair probe = {static_cast<int32_t>(key), 0};
  _KivOrderedSetIter it = tree->find(&probe);
  if (it == tree->end()) return 0;
  delete static_cast<_KivIntMapPair *>(*it);
  tree->erase(it);
  return 1;
}

void KivIntMap::put(long key, long value) {
  if (!tree) return;
  _KivIntMapPair *pair = find(key);
  if (pair) {
    pair->value = value;
    return;
  }
  pair = new (std::nothrow) _KivIntMapPair{static_cast<int32_t>(key), value};
  if (!pair) return;
  // The set did not take the pair, so it is still owned here.
  if (tree->insert_unique(pair) == 0) delete pair;
}
