// KivOrderedSet: a set of object handles kept in the order of a less-than
// function, and KivOrderedSetIterator, a position in one.
//
// The set stores its own heap copy of each handle put into it. The less-than
// function receives two KivObject pointers (stored copies or the caller's
// key) and answers non-zero when the first orders before the second; it is
// set once, before the second entry, since changing it does not reorder what
// is stored. A set without one orders its entries by the identity of their
// real objects, so it holds each object once.
//
// The usual walk: take an iterator from begin (an empty one means an empty
// set), the first entry with get, and while the entry is not empty use it
// and take the next with nextElement. An iterator keeps its set alive; it
// takes its own lock, not the set's, so a caller walking a set that other
// threads change keeps them out during the walk. Erasing an entry
// invalidates iterators positioned on it.
#ifndef KIV_KIVORDEREDSET_H
#define KIV_KIVORDEREDSET_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivOrderedSetIterator_CLASS                                      \
  (KivOrderedSetIterator, KivObject, KivROrderedSetIterator, KivRObject, \
   kivClassOrderedSetIterator, SAFE)
// nextElement moves one entry forward (staying at the end), then answers as
// get: a new handle on the entry's object, or empty at the end.
#define KivOrderedSetIterator_BRIDGES(X, C) \
  X(C, KivObject, nextElement, (), ())      \
  X(C, KivObject, get, (), ())

class KIV_API KivOrderedSetIterator : public KivObject {
  KIV_HANDLE_CLASS(KivOrderedSetIterator)
};

KIV_BRIDGE_DECLARE(KivOrderedSetIterator)

// (handle, handle base, real class, real base, class ID, shape)
#define KivOrderedSet_CLASS \
  (KivOrderedSet, KivObject, KivROrderedSet, KivRObject, kivClassOrderedSet, SAFE)
// put always answers an empty handle; find and begin answer an empty
// iterator when there is no such entry; remove answers 1 when it removed one.
#define KivOrderedSet_BRIDGES(X, C)                                \
  X(C, void, setComparator, (int (*less)(void *, void *)), (less)) \
  X(C, KivOrderedSetIterator, begin, (), ())                       \
  X(C, long, size, (), ())                                         \
  X(C, long, remove, (KivObject & key), (key))                     \
  X(C, KivOrderedSetIterator, find, (KivObject & key), (key))      \
  X(C, KivObject, put, (KivObject & element), (element))

class KIV_API KivOrderedSet : public KivObject {
  KIV_HANDLE_CLASS(KivOrderedSet)
};

KIV_BRIDGE_DECLARE(KivOrderedSet)

#endif
