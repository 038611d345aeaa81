/*
 * Turns slot indexes into block addresses and keeps the chain, the block count and the fill of the
 * last block in step. Size changes go through setSize, including the growth slotAt asks for and
 * the final release in the destructor. blockAt does the look-ups for the other methods; it checks
 * against the capacity, not the size, so unused slots of the last block can be reached too.
 */
#include "collections/_KivBlockList.h"

#include <cstring>
#include <new>

namespace {

int32_t const kSlotsPerBlock = 32;

}  // namespace

_KivBlockList::_KivBlockList()
    : spare(nullptr),
      head(nullptr),
      tail(nullptr),
      blockCount(0),
      slotsPerBlock(kSlotsPerBlock),
      usedInLast(0) {}

_KivBlockList::~_KivBlockList() { setSize(0); }

long _KivBlockList::size() const {
  if (blockCount == 0) return 0;
  return static_cast<long>(slotsPerBlock) * (blockCount - 1) + usedInLast;
}

long _KivBlockList::capacity() const { return static_cast<long>(slotsPerBlock) * blockCount; }

bool _KivBlockList::allocBlock(_KivBlockNode *node) {
  size_t const bytes = static_cast<size_t>(slotsPerBlock) * sizeof(void *);
  void **slots = static_cast<void **>(kivAlloc(bytes));
  if (!slots) return false;
  // setSize clears nothing when it grows, so new slots have to start out null.
  std::memset(slots, 0, bytes);
  node->slots = slots;
  return true;
}

void _KivBlockList::freeBlock(_KivBlockNode *node) {
  if (!node) return;
  kivFree(node->slots);
  node->slots = nullptr;
}

_KivBlockNode *_KivBlockList::blockAt(long index) const {
  if (!head || index < 0 || index >= capacity()) return nullptr;
  // Appends and the last entries need no walk.
  if (index >= static_cast<long>(slotsPerBlock) * (blockCount - 1)) return tail;
  _KivBlockNode *node = head;
  // With four blocks, index 70 is 70 / 32 = 2 links from the head.
  for (long links = index / slotsPerBlock; links > 0; --links) node = node->next;
  return node;
}

bool _KivBlockList::setSize(long n) {
  if (n < 0 || n > INT32_MAX) return false;
  long const oldSize = size();

  // Grow: append blocks until n slots fit. On failure drop what was added.
  _KivBlockNode *const oldTail = tail;
  int32_t const oldCount = blockCount;
  while (capacity() < n) {
    _KivBlockNode *node = new (std::nothrow) _KivBlockNode;
    if (!node || !allocBlock(node)) {
      delete node;
      // The blocks added by this call follow oldTail, or start at head when the list had none.
      _KivBlockNode *extra = oldTail ? oldTail->next : head;
      while (extra) {
        _KivBlockNode *next = extra->next;
        freeBlock(extra);
        delete extra;
        extra = next;
      }
      if (oldTail)
        oldTail->next = nullptr;
      else
        head = nullptr;
      tail = oldTail;
      blockCount = oldCount;
      return false;
    }
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++blockCount;
  }

  // Slots that the new size drops are cleared while their blocks are there.
  if (n < oldSize) {
    // A later growth may reuse the kept block without allocating, so no old pointer may survive in
    // it.
    _KivBlockNode *node = blockAt(n);
    for (long i = n; i < oldSize && node; ++i) {
      long const k = i % slotsPerBlock;
      node->slots[k] = nullptr;
      if (k == slotsPerBlock - 1) node = node->next;
    }
  }

  // Shrink: free every block beyond the one holding slot n (all for n = 0).
  if (tail && capacity() >= n + slotsPerBlock) {
    _KivBlockNode *keep = n == 0 ? nullptr : blockAt(n);
    _KivBlockNode *drop = keep ? keep->next : head;
    while (drop) {
      _KivBlockNode *next = drop->next;
      freeBlock(drop);
      delete drop;
      --blockCount;
      drop = next;
    }
    if (keep) {
      keep->next = nullptr;
      tail = keep;
    } else {
      head = tail = nullptr;
      blockCount = 0;
    }
  }

  // For example, 40 slots in two blocks give 40 - 32 = 8.
  usedInLast = blockCount == 0
                   ? 0
                   : static_cast<int32_t>(n - static_cast<long>(blockCount - 1) * slotsPerBlock);
  return true;
}

void **_KivBlockList::slotAt(long index, void **fallback, bool grow, _KivBlockNode *hint,
                             _KivBlockNode **outNext) {
  // The upper limit keeps index + 1 within what setSize accepts. If growing fails the list is
  // unchanged, so without a hint blockAt finds no block and the fallback answer below applies.
  if (grow && index >= 0 && index < INT32_MAX && size() < index + 1) setSize(index + 1);
  _KivBlockNode *node = index < 0 ? nullptr : hint ? hint : blockAt(index);
  if (!node) {
    if (outNext) *outNext = nullptr;
    if (fallback) return fallback;
    // An earlier caller may have written through this address.
    spare = nullptr;
    return &spare;
  }
  long const position = index % slotsPerBlock;
  if (outNext) *outNext = position == slotsPerBlock - 1 ? node->next : node;
  return &node->slots[position];
}

void _KivBlockList::moveSlots(long from, long to, long count) {
  if (count <= 0 || from == to) return;
  // Moving 40 slots from 0 to 2 starts with 39 to 41; going upwards would overwrite slot 2 before
  // it was read. If no block holds the last source or target slot, nothing is copied. Source slots
  // outside the target range keep their values.
  if (from < to) {
    // Backwards from the last slot; a block is looked up again only when
    // the walk crosses into the previous one.
    long src = from + count - 1;
    long dst = to + count - 1;
    _KivBlockNode *srcNode = blockAt(src);
    _KivBlockNode *dstNode = blockAt(dst);
    for (long k = 0; k < count; ++k, --src, --dst) {
      if (k > 0) {
        if (src % slotsPerBlock == slotsPerBlock - 1) srcNode = blockAt(src);
        if (dst % slotsPerBlock == slotsPerBlock - 1) dstNode = blockAt(dst);
      }
      if (src < 0 || dst < 0 || !srcNode || !dstNode) return;
      dstNode->slots[dst % slotsPerBlock] = srcNode->slots[src % slotsPerBlock];
    }
  } else {
    _KivBlockNode *srcNode = blockAt(from);
    _KivBlockNode *dstNode = blockAt(to);
    for (long k = 0; k < count; ++k) {
      if (!srcNode || !dstNode) return;
      long const s = (from + k) % slotsPerBlock;
      long const d = (to + k) % slotsPerBlock;
      dstNode->slots[d] = srcNode->slots[s];
      if (s == slotsPerBlock - 1) srcNode = srcNode->next;
      if (d == slotsPerBlock - 1) dstNode = dstNode->next;
    }
  }
}
