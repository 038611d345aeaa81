// The real objects behind KivOrderedSet and KivOrderedSetIterator.
#ifndef KIV_COLLECTIONS_KIVORDEREDSETOBJECTS_H
#define KIV_COLLECTIONS_KIVORDEREDSETOBJECTS_H

#include <KivOrderedSet.h>

#include "collections/_KivOrderedSetImpl.h"

// Each value of the tree is a heap KivObject copy owned by the set.
class KivROrderedSet : public KivRObject {
  KIV_REAL_CLASS(KivOrderedSet)

 public:
  KivROrderedSet();
  ~KivROrderedSet() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  _KivOrderedSetImpl tree;
};

// A position in a set; holds a reference on the set's real object. One made
// by the factory has no set and answers empty handles.
class KivROrderedSetIterator : public KivRObject {
  KIV_REAL_CLASS(KivOrderedSetIterator)

 public:
  KivROrderedSetIterator();
  KivROrderedSetIterator(KivROrderedSet *set, _KivRedBlackTreeNode *node);
  ~KivROrderedSetIterator() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

 private:
  KivROrderedSet *set;
  _KivRedBlackTreeNode *node;
};

#endif
