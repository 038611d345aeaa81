// _KivBlockList: a growable array of pointer slots kept as a chain of blocks.
//
// Slot i lives in block i / slotsPerBlock (counted from the head) at position
// i % slotsPerBlock. Growing appends blocks and never moves a slot, so a slot
// keeps its address while the list does not shrink below it. Every slot at or
// beyond the size is null. The list does not own what its slots point to:
// the owner releases those objects before it shrinks or frees the list.
//
// The size is slotsPerBlock * (blockCount - 1) + usedInLast (0 without
// blocks). A size that is an exact multiple of the block size keeps an empty
// last block.
//
// A slot that no block holds is answered by the caller's fallback slot or,
// without one, by the spare slot, which is null each time it is handed out.
// A negative index is held by no block.
//
// No lock: the owner serialises access.
#ifndef KIV_COLLECTIONS_KIVBLOCKLIST_H
#define KIV_COLLECTIONS_KIVBLOCKLIST_H

#include <cstdint>

#include "memory/KivAlloc.h"

struct _KivBlockNode {
  KIV_CLASS_ALLOCATOR

  _KivBlockNode() : next(nullptr), slots(nullptr) {}
  // Frees the node, not its slots (the list frees those first).
  virtual ~_KivBlockNode() {}

  _KivBlockNode *next;  // null for the tail
  void **slots;         // slotsPerBlock pointers
};

struct _KivBlockList {
  KIV_CLASS_ALLOCATOR

  void *spare;
  _KivBlockNode *head;
  _KivBlockNode *tail;
  int32_t blockCount;
  int32_t slotsPerBlock;
  int32_t usedInLast;

  _KivBlockList();
  // Frees every block (not what the slots point to).
  ~_KivBlockList();
  _KivBlockList(_KivBlockList const &) = delete;
  _KivBlockList &operator=(_KivBlockList const &) = delete;

  long size() const;
  long capacity() const;

  // Gives the node a new slot array of null pointers; false when it could
  // not be allocated.
  bool allocBlock(_KivBlockNode *node);
  // Frees the node's slot array; nothing for a null node.
  void freeBlock(_KivBlockNode *node);
  // The node holding slot index, or null when no block holds it: the tail at
  // once for a slot of the last block, any other walked to from the head.
  _KivBlockNode *blockAt(long index) const;

  // Grows or shrinks the list to n slots; slots dropped are null afterwards.
  // False, with the list unchanged, when n is negative or too large, or a
  // block could not be allocated.
  bool setSize(long n);

  // The address of slot index. With grow set the list first grows to hold
  // it. hint, when given, is the block holding the slot; outNext, when given,
  // receives the block holding slot index + 1 (null past the tail). Without a
  // block the answer is fallback, or the spare slot when fallback is null.
  void **slotAt(long index, void **fallback, bool grow, _KivBlockNode *hint = nullptr,
                _KivBlockNode **outNext = nullptr);

  // Copies count slot values from [from, from + count) to [to, to + count)
  // as an overlapping move, stopping at the first position that no block
  // holds. The size does not change.
  void moveSlots(long from, long to, long count);
};

#endif
