#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "collections/_KivBlockList.h"

namespace {

void *item(intptr_t n) { return reinterpret_cast<void *>(n); }

// The slots as letters: 'a' + n for item n + 1, '.' for null.
std::string letters(_KivBlockList &l) {
  std::string s;
  for (long i = 0; i < l.size(); ++i) {
    void *v = *l.slotAt(i, nullptr, false);
    s += v ? char('a' + reinterpret_cast<intptr_t>(v) - 1) : '.';
  }
  return s;
}

void fill(_KivBlockList &l, char const *text) {
  for (long i = 0; text[i]; ++i) *l.slotAt(i, nullptr, true) = item(text[i] - 'a' + 1);
}

TEST(BlockList, NewListAndFirstSlot) {
  _KivBlockList l;
  EXPECT_EQ(l.size(), 0);
  EXPECT_EQ(l.slotsPerBlock, 32);
  EXPECT_EQ(l.blockAt(0), nullptr);
  void **slot = l.slotAt(0, nullptr, true);
  EXPECT_EQ(l.blockCount, 1);
  EXPECT_EQ(l.size(), 1);
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(slot, &l.head->slots[0]);
}

TEST(BlockList, GrowingToASlotInTheSecondBlock) {
  _KivBlockList l;
  _KivBlockNode *next = nullptr;
  void **slot = l.slotAt(33, nullptr, true, nullptr, &next);
  EXPECT_EQ(l.blockCount, 2);
  EXPECT_EQ(l.size(), 34);
  EXPECT_EQ(l.usedInLast, 2);
  ASSERT_NE(l.head, l.tail);
  EXPECT_EQ(next, l.tail);
  EXPECT_EQ(slot, &l.tail->slots[1]);
  EXPECT_EQ(l.head->next, l.tail);

  // The last position of a block hands on the next block, or none.
  l.slotAt(31, nullptr, false, nullptr, &next);
  EXPECT_EQ(next, l.tail);
  l.slotAt(63, nullptr, false, nullptr, &next);
  EXPECT_EQ(next, nullptr);
  // A hint is used as the block.
  EXPECT_EQ(l.slotAt(40, nullptr, false, l.tail), &l.tail->slots[8]);
}

TEST(BlockList, SlotsKeepTheirAddressesWhileGrowing) {
  _KivBlockList l;
  void **first = l.slotAt(5, nullptr, true);
  *first = item(1);
  l.setSize(1000);
  EXPECT_EQ(l.slotAt(5, nullptr, false), first);
  EXPECT_EQ(*first, item(1));
  EXPECT_EQ(l.blockCount, 32);
  EXPECT_EQ(l.usedInLast, 8);
}

TEST(BlockList, ShrinkingKeepsAnEmptyLastBlockAtExactMultiples) {
  struct Step {
    long n;
    int32_t blocks, used;
  } const steps[] = {{96, 3, 32}, {64, 3, 0}, {40, 2, 8}, {32, 2, 0},
                     {33, 2, 1},  {1, 1, 1},  {0, 0, 0}};
  _KivBlockList l;
  for (Step const &s : steps) {
    SCOPED_TRACE(s.n);
    ASSERT_TRUE(l.setSize(s.n));
    EXPECT_EQ(l.blockCount, s.blocks);
    EXPECT_EQ(l.usedInLast, s.used);
    EXPECT_EQ(l.size(), s.n);
  }
  EXPECT_EQ(l.head, nullptr);
  EXPECT_EQ(l.tail, nullptr);
  EXPECT_EQ(l.blockAt(0), nullptr);
  void **spare = l.slotAt(5, nullptr, false);
  EXPECT_EQ(spare, &l.spare);
  EXPECT_EQ(*spare, nullptr);
}

TEST(BlockList, DroppedSlotsReadNullWhenGrownAgain) {
  _KivBlockList l;
  for (long i = 0; i < 40; ++i) *l.slotAt(i, nullptr, true) = item(i + 1);
  l.setSize(35);
  l.setSize(40);
  for (long i = 35; i < 40; ++i) EXPECT_EQ(*l.slotAt(i, nullptr, false), nullptr) << i;
  EXPECT_EQ(*l.slotAt(34, nullptr, false), item(35));
  // Across a freed block too.
  l.setSize(10);
  l.setSize(40);
  EXPECT_EQ(*l.slotAt(9, nullptr, false), item(10));
  for (long i = 10; i < 40; ++i) EXPECT_EQ(*l.slotAt(i, nullptr, false), nullptr) << i;
}

TEST(BlockList, MoveSlotsOverlapsBothWays) {
  _KivBlockList l;
  fill(l, "abcdef");
  l.setSize(7);
  l.moveSlots(3, 4, 3);
  EXPECT_EQ(letters(l), "abcddef");
  l.moveSlots(4, 3, 3);
  EXPECT_EQ(letters(l), "abcdeff");
  l.moveSlots(0, 0, 5);
  l.moveSlots(1, 2, 0);
  EXPECT_EQ(letters(l), "abcdeff");
  EXPECT_EQ(l.size(), 7);
}

TEST(BlockList, MoveSlotsAcrossBlocks) {
  _KivBlockList l;
  for (long i = 0; i < 70; ++i) *l.slotAt(i, nullptr, true) = item(i + 1);
  l.setSize(71);
  l.moveSlots(0, 1, 70);  // make room at the front, as an insert does
  EXPECT_EQ(*l.slotAt(0, nullptr, false), item(1));
  for (long i = 1; i <= 70; ++i) ASSERT_EQ(*l.slotAt(i, nullptr, false), item(i)) << i;
  l.moveSlots(1, 0, 70);  // and back, as a removal does
  for (long i = 0; i < 70; ++i) ASSERT_EQ(*l.slotAt(i, nullptr, false), item(i + 1)) << i;
}

TEST(BlockList, MoveSlotsStopsWhereNoBlockIs) {
  _KivBlockList l;
  fill(l, "abcd");  // one block, 32 slots
  *l.slotAt(31, nullptr, false) = item(26);
  l.moveSlots(30, 33, 3);  // every target is past the last block
  EXPECT_EQ(l.blockCount, 1);
  EXPECT_EQ(*l.slotAt(30, nullptr, false), nullptr);
  l.moveSlots(31, 30, 3);  // source runs out after one slot
  EXPECT_EQ(*l.slotAt(30, nullptr, false), item(26));
  // Negative indexes are held by no block: backwards, slot 0 goes to 1 and
  // the copy stops at -1; forwards, nothing is written at all.
  l.moveSlots(-1, 0, 2);
  EXPECT_EQ(letters(l).substr(0, 4), "aacd");
  l.moveSlots(2, -1, 2);
  EXPECT_EQ(letters(l).substr(0, 4), "aacd");
}

TEST(BlockList, MissingSlotsAnswerFallbackOrSpare) {
  _KivBlockList l;
  fill(l, "ab");
  void *fallback = item(9);
  EXPECT_EQ(l.slotAt(-1, &fallback, true), &fallback);
  EXPECT_EQ(l.slotAt(100, &fallback, false), &fallback);
  EXPECT_EQ(l.size(), 2);

  void **spare = l.slotAt(-1, nullptr, false);
  EXPECT_EQ(spare, &l.spare);
  EXPECT_EQ(*spare, nullptr);
  *spare = item(5);  // a write through it never reads back
  EXPECT_EQ(*l.slotAt(40, nullptr, false), nullptr);
  EXPECT_EQ(l.size(), 2);
}

TEST(BlockList, RefusedSizes) {
  _KivBlockList l;
  fill(l, "abc");
  EXPECT_FALSE(l.setSize(-1));
  EXPECT_FALSE(l.setSize(long(INT32_MAX) + 1));
  EXPECT_EQ(letters(l), "abc");
  EXPECT_EQ(l.blockAt(-1), nullptr);
  EXPECT_EQ(l.blockAt(32), nullptr);
  EXPECT_EQ(l.blockAt(31), l.head);
}

TEST(BlockList, HeapRecord) {
  _KivBlockList *l = new _KivBlockList;
  fill(*l, "abcdefghijklmnopqrstuvwxyzabcdefghij");
  EXPECT_EQ(l->blockCount, 2);
  delete l;  // frees the blocks (AddressSanitizer watches)
}

}  // namespace
