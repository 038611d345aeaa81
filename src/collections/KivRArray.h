// KivRArray: the real object of a KivArray handle.
//
// Up to four entries live in the object itself; the first setSize to five or
// more moves them, for good, to a block list of 32-slot blocks. An entry is a
// heap handle copy owned by the array (null for a slot never filled).
//
// Classes that keep an array in place (as a member) construct it with
// KivRArray::InPlace: the owner then holds one reference, so no handle on the
// array can delete it. A copy of an array is such an array too (copying is
// what embedding classes do), with its own handle copies and block list.
#ifndef KIV_COLLECTIONS_KIVRARRAY_H
#define KIV_COLLECTIONS_KIVRARRAY_H

#include <KivArray.h>

#include <cstdint>

struct _KivBlockList;
struct _KivBlockNode;

class KivRArray : public KivRObject {
  KIV_REAL_CLASS(KivArray)

 public:
  struct InPlace {};

  KivRArray();
  explicit KivRArray(InPlace);
  KivRArray(KivRArray const &other);
  KivRArray &operator=(KivRArray const &other);
  ~KivRArray() override;

  KivObject createAnother() override;
  KivString toString() override;

  // Slots in increasing order, each block found once: at (i) then at (i + 1)
  // costs no walk. A holder that keeps one between calls resets node to
  // null (a fresh look-up) whenever the array changed or the next index is
  // not i + 1.
  struct Cursor {
    explicit Cursor(KivRArray &a) : array(a), node(nullptr) {}
    KivObject **at(long i);
    KivRArray &array;
    _KivBlockNode *node;
  };

 private:
  // The slot of entry i (0 <= i < size()).
  KivObject **slot(long i);
  // Replaces this array's entries by copies of other's.
  void copyEntries(KivRArray &other);

  KivObject *_inline[5];
  int32_t _count;
  _KivBlockList *_blocks;
};

#endif
