// _KivVoidPtrVector: a growable array of pointer-sized items.
//
// A plain record {begin; end; capacityEnd}, all null while empty, operated on
// by a few functions. Storage is one contiguous block from the C heap: 32
// slots on the first insertion, doubled whenever an insertion finds it full,
// never shrunk. The vector never frees what its items point to. Read and walk
// the items directly through begin and end.
//
// An insertion that needs more storage and cannot get it leaves the vector as
// it was: push_back answers false and insert a null position.
//
// No lock: the owner serialises access.
#ifndef KIV_COLLECTIONS_KIVVOIDPTRVECTOR_H
#define KIV_COLLECTIONS_KIVVOIDPTRVECTOR_H

#include <cstddef>

struct _KivVoidPtrVector {
  void **begin;        // first item, null before any storage
  void **end;          // one past the last item
  void **capacityEnd;  // one past the last slot

  size_t size() const { return static_cast<size_t>(end - begin); }
  size_t capacity() const { return static_cast<size_t>(capacityEnd - begin); }

  // Appends an item; true when it was stored.
  static bool push_back(_KivVoidPtrVector *vector, void *const &item);
  // Inserts an item before position (begin..end inclusive); answers the
  // position of the inserted item, valid after any growth, or null.
  static void **insert(_KivVoidPtrVector *vector, void **position, void *const &item);
  // Removes the item at position; later items move down one slot. Answers
  // position.
  static void **erase(_KivVoidPtrVector *vector, void **position);
  // Releases the storage; the record is not reset and not used again.
  static void free(_KivVoidPtrVector *vector);
};

#endif
