// KivIntMap: a sorted map from 32-bit signed keys to values.
//
// A plain class (no handle, no reference count) for callers that need a
// sorted integer map. Keys arrive as long and are kept as 32-bit signed
// numbers; values keep the full width of long, so a pointer stored as a
// value survives. The map holds at most one pair per key under its
// less-than function, which by default compares keys as signed numbers.
//
// No lock: callers serialise access. Not copyable.
#ifndef KIV_KIVINTMAP_H
#define KIV_KIVINTMAP_H

#include <KivAPI.h>
#include <KivMemory.h>

#include <cstdint>

class _KivOrderedSetImpl;

struct _KivIntMapPair {
  KIV_CLASS_ALLOCATOR

  int32_t key;
  long value;
};

class KIV_API KivIntMap {
 public:
  KIV_CLASS_ALLOCATOR

  KivIntMap();
  KivIntMap(KivIntMap const &) = delete;
  KivIntMap &operator=(KivIntMap const &) = delete;

  // Replaces the less-than function, which receives two _KivIntMapPair
  // pointers; null restores the default key order. Stored pairs are not
  // reordered.
  virtual void setComparator(int (*less)(void *, void *));
  virtual long size();
  // 1 when a pair with the key was stored and is now gone, else 0.
  virtual long remove(long key);
  // The stored pair for the key, or null. Its value may be changed through
  // the pointer, its key not.
  virtual _KivIntMapPair *find(long key);
  // Overwrites the value of the pair that find answers, or adds a new pair.
  virtual void put(long key, long value);
  virtual ~KivIntMap();

 private:
  _KivOrderedSetImpl *tree;  // null when it could not be allocated: the map stores nothing
};

#endif
