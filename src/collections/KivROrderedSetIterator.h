// KivROrderedSetIterator: the real object of a KivOrderedSetIterator handle,
// a position in a set. It holds a reference on the set's real object; one
// made by the factory has no set and answers empty handles.
#ifndef KIV_COLLECTIONS_KIVRORDEREDSETITERATOR_H
#define KIV_COLLECTIONS_KIVRORDEREDSETITERATOR_H

#include <KivOrderedSet.h>

class KivROrderedSet;
struct _KivRedBlackTreeNode;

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
