// KivTagRange: a block of consecutive tag numbers that one name space of the
// tag dictionary hands out, with the entries numbered from it.
//
// A plain record, made and owned by the dictionary (KivTagManager), which
// frees it with itself; callers only pass pointers to it. Its block is
// [first, last], both included; a range made without bounds (first and last
// 0) takes a block of 0x800 numbers from its manager when it numbers its
// first name.
#ifndef KIV_KIVTAGRANGE_H
#define KIV_KIVTAGRANGE_H

#include <KivMemory.h>
#include <KivTagNameSpace.h>

#include <cstdint>

struct _KivBlockList;
struct _KivBlockNode;

// Direct access to the slots of a block list that only grows (reset it
// after the list shrinks): a table of the list's blocks, rebuilt when their
// number changes.
struct KivTagBlockIndex {
  KIV_CLASS_ALLOCATOR

  KivTagBlockIndex() : nodes(nullptr), count(0) {}
  ~KivTagBlockIndex();
  KivTagBlockIndex(KivTagBlockIndex const &) = delete;
  KivTagBlockIndex &operator=(KivTagBlockIndex const &) = delete;

  void reset();
  // The address of slot i (0 <= i < the list's size).
  inline void **slot(_KivBlockList &list, long i);
  // Rebuilds the table for the list's blocks.
  void refresh(_KivBlockList &list);

  _KivBlockNode **nodes;
  int32_t count;
};

class KivTagRange {
 public:
  KIV_CLASS_ALLOCATOR

  KivTagRange(KivTagNameSpace const &nameSpace, long first, long last);
  ~KivTagRange();
  KivTagRange(KivTagRange const &) = delete;
  KivTagRange &operator=(KivTagRange const &) = delete;

  long getCount() const { return count; }
  long getFirst() const { return first; }
  long getLast() const { return last; }
  bool bounded() const { return first != 0 || last != 0; }
  bool holds(long tag) const { return bounded() && tag >= first && tag <= last; }

  int32_t count;  // numbers handed out so far
  int32_t last;
  int32_t first;
  KivTagNameSpace nameSpace;  // the name space that owns the block
  _KivBlockList *entries;     // slot i: heap KivTagEntry handle of number first + i, or null
  KivTagBlockIndex index;     // of entries
};

#endif
