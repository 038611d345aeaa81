// KivROrderedSet: the real object of a KivOrderedSet handle, a red-black
// tree of heap KivObject copies owned by the set.
#ifndef KIV_COLLECTIONS_KIVRORDEREDSET_H
#define KIV_COLLECTIONS_KIVRORDEREDSET_H

#include <KivOrderedSet.h>

#include "collections/_KivOrderedSetImpl.h"

class KivROrderedSet : public KivRObject {
  KIV_REAL_CLASS(KivOrderedSet)

 public:
  KivROrderedSet();
  ~KivROrderedSet() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

 private:
  // Its iterators walk the tree.
  friend class KivROrderedSetIterator;

  _KivOrderedSetImpl tree;
};

#endif
