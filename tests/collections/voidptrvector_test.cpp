/*
 * Exercises a growable array of void pointers through its static functions, which take the
 * vector's address, and through its public begin and end pointers. Small integers cast to pointers
 * serve as the items, so contents compare as plain numbers and no item is dereferenced. Each test
 * starts from a value-initialised vector and leaves it to the fixture to free the storage. The
 * cases follow capacity from 32 to 128 and check which position insert and erase return when items
 * shift or the storage is replaced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "collections/_KivVoidPtrVector.h"

namespace {

void *item(intptr_t n) { return reinterpret_cast<void *>(n); }

std::vector<intptr_t> items(_KivVoidPtrVector const &v) {
  std::vector<intptr_t> out;
  for (void **p = v.begin; p != v.end; ++p) out.push_back(reinterpret_cast<intptr_t>(*p));
  return out;
}

struct Vector : ::testing::Test {
  _KivVoidPtrVector v{};
  ~Vector() override { _KivVoidPtrVector::free(&v); }
};

TEST_F(Vector, GrowsFrom32ByDoubling) {
  EXPECT_EQ(v.begin, nullptr);
  EXPECT_EQ(v.size(), 0u);
  ASSERT_TRUE(_KivVoidPtrVector::push_back(&v, item(1)));
  EXPECT_EQ(v.capacity(), 32u);
  // Items 2 to 32 fill the first block exactly, so capacity stays at 32. The 33rd push doubles it
  // to 64 and the 65th to 128.
  for (intptr_t i = 2; i <= 32; ++i) ASSERT_TRUE(_KivVoidPtrVector::push_back(&v, item(i)));
  EXPECT_EQ(v.capacity(), 32u);
  ASSERT_TRUE(_KivVoidPtrVector::push_back(&v, item(33)));
  EXPECT_EQ(v.capacity(), 64u);
  for (intptr_t i = 34; i <= 65; ++i) ASSERT_TRUE(_KivVoidPtrVector::push_back(&v, item(i)));
  EXPECT_EQ(v.capacity(), 128u);
  std::vector<intptr_t> expected;
  for (intptr_t i = 1; i <= 65; ++i) expected.push_back(i);
  EXPECT_EQ(items(v), expected);
}

TEST_F(Vector, InsertAnswersThePositionOfTheItem) {
  void **p = _KivVoidPtrVector::insert(&v, v.end, item(5));  // empty vector: allocates
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, v.begin);
  for (intptr_t i = 6; i <= 8; ++i) _KivVoidPtrVector::push_back(&v, item(i));

  void **before = v.begin;
  p = _KivVoidPtrVector::insert(&v, v.end, item(9));  // at end, room left: nothing moves
  EXPECT_EQ(v.begin, before);
  EXPECT_EQ(p, v.end - 1);
  EXPECT_EQ(*p, item(9));

  p = _KivVoidPtrVector::insert(&v, v.begin, item(4));  // at begin: all move up
  EXPECT_EQ(p, v.begin);
  p = _KivVoidPtrVector::insert(&v, v.begin + 3, item(70));
  EXPECT_EQ(*p, item(70));
  EXPECT_EQ(items(v), (std::vector<intptr_t>{4, 5, 6, 70, 7, 8, 9}));

  // Fill to 32, then insert in the middle: new storage, position still right.
  while (v.size() < 32) _KivVoidPtrVector::push_back(&v, item(100));
  // The position passed in points into the old block. After the growth only the returned pointer
  // is usable, and it must again be index 2.
  p = _KivVoidPtrVector::insert(&v, v.begin + 2, item(55));
  EXPECT_EQ(v.capacity(), 64u);
  EXPECT_EQ(p, v.begin + 2);
  EXPECT_EQ(*p, item(55));
  EXPECT_EQ(v.size(), 33u);
  std::vector<intptr_t> all = items(v);
  std::vector<intptr_t> head(all.begin(), all.begin() + 9);
  EXPECT_EQ(head, (std::vector<intptr_t>{4, 5, 55, 6, 70, 7, 8, 9, 100}));
}

TEST_F(Vector, InsertOfAnItemHeldInTheVectorItself) {
  for (intptr_t i = 1; i <= 32; ++i) _KivVoidPtrVector::push_back(&v, item(i));
  // Full: the growth frees the block that the item lives in.
  _KivVoidPtrVector::push_back(&v, v.begin[4]);
  EXPECT_EQ(v.end[-1], item(5));
  // Slot 2 holds 3 before the call and 2 once everything has moved up, so the front must get the
  // value from before the shift.
  _KivVoidPtrVector::insert(&v, v.begin, v.begin[2]);
  EXPECT_EQ(v.begin[0], item(3));
}

TEST_F(Vector, EraseMovesLaterItemsDown) {
  for (intptr_t i = 1; i <= 5; ++i) _KivVoidPtrVector::push_back(&v, item(i));
  void **p = _KivVoidPtrVector::erase(&v, v.end - 1);  // last: only end moves
  // Erase returns the place that the next item now occupies, which for the last item is the new
  // end.
  EXPECT_EQ(p, v.end);
  EXPECT_EQ(items(v), (std::vector<intptr_t>{1, 2, 3, 4}));
  p = _KivVoidPtrVector::erase(&v, v.begin);
  EXPECT_EQ(p, v.begin);
  EXPECT_EQ(items(v), (std::vector<intptr_t>{2, 3, 4}));
  _KivVoidPtrVector::erase(&v, v.begin + 1);
  EXPECT_EQ(items(v), (std::vector<intptr_t>{2, 4}));
  // Erasing gives no storage back: two items are left, yet there is still room for 32.
  EXPECT_EQ(v.capacity(), 32u);
  // Queue use: take from the front until empty.
  while (v.begin != v.end) _KivVoidPtrVector::erase(&v, v.begin);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_TRUE(_KivVoidPtrVector::push_back(&v, item(9)));
  EXPECT_EQ(items(v), (std::vector<intptr_t>{9}));
}

}  // namespace
