#include <KivArray.h>
#include <gtest/gtest.h>

#include <vector>

#include "collections/KivRArray.h"
#include "support/TestNumber.h"

namespace {

KivArray newArray() { return KivArray(new KivRArray()); }

// The entries' numbers, -1 for an empty entry.
std::vector<int> contents(KivArray const &a) {
  std::vector<int> out;
  for (long i = 0; i < a.size(); ++i) out.push_back(valueOf(a.at(i)));
  return out;
}

KivArray filled(std::vector<int> const &values) {
  KivArray a = newArray();
  for (int v : values) a.addElement(number(v));
  return a;
}

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int v = from; v < to; ++v) out.push_back(v);
  return out;
}

TEST(Array, OutOfRangeIndexes) {
  for (int n : {0, 3, 4, 5, 40}) {
    SCOPED_TRACE(n);
    KivArray a = filled(range(0, n));
    EXPECT_EQ(a.at(-1).getRealObj(), nullptr);
    EXPECT_EQ(a.at(n).getRealObj(), nullptr);
    EXPECT_EQ(a.at(1L << 32).getRealObj(), nullptr);  // not index 0
    EXPECT_EQ(a.remove(n).getRealObj(), nullptr);
    EXPECT_EQ(a.remove(-1).getRealObj(), nullptr);
    a.put(n, number(99));
    a.put(-1, number(99));
    a.insert(n + 1, number(99));
    a.insert(-1, number(99));
    EXPECT_EQ(contents(a), range(0, n));
    a.insert(n, number(99));  // an index equal to the size appends
    std::vector<int> expected = range(0, n);
    expected.push_back(99);
    EXPECT_EQ(contents(a), expected);
  }
}

TEST(Array, RemoveShiftsAndGrowthAddsEmptyEntries) {
  KivArray a = filled({1, 2, 3});
  KivObject removed = a.remove(0);
  EXPECT_EQ(valueOf(removed), 1);
  EXPECT_EQ(contents(a), (std::vector<int>{2, 3}));
  a.setSize(3);
  EXPECT_EQ(contents(a), (std::vector<int>{2, 3, -1}));
  EXPECT_EQ(a.at(2).getRealObj(), nullptr);
}

TEST(Array, ShrinkReleasesAndRegrowthIsEmpty) {
  KivArray a = newArray();
  a.setSize(40);
  EXPECT_EQ(a.size(), 40);
  for (long i = 0; i < 40; ++i) a.put(i, number(static_cast<int>(i)));
  TestNumber::destroyed = 0;
  a.setSize(35);
  EXPECT_EQ(TestNumber::destroyed.load(), 5);
  a.setSize(40);
  for (long i = 35; i < 40; ++i) EXPECT_EQ(a.at(i).getRealObj(), nullptr) << i;
  EXPECT_EQ(valueOf(a.at(34)), 34);
  a.setSize(-1);
  EXPECT_EQ(a.size(), 40);
}

TEST(Array, InlineEntriesMoveToBlocksInOrder) {
  KivArray a = filled({1, 2, 3});
  a.setSize(4);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, -1}));
  a.put(3, number(4));
  a.setSize(5);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, -1}));
  a.setSize(2);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2}));
  a.addElement(number(3));
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
}

TEST(Array, InsertAndRemoveAcrossBlocks) {
  // Inline and block storage, and a move that crosses a block boundary.
  for (int n : {3, 31, 32, 33, 70}) {
    SCOPED_TRACE(n);
    std::vector<int> model = range(0, n);
    KivArray a = filled(model);
    for (long at : {0L, 1L, static_cast<long>(n / 2), static_cast<long>(n)}) {
      a.insert(at, number(1000 + static_cast<int>(at)));
      model.insert(model.begin() + at, 1000 + static_cast<int>(at));
    }
    EXPECT_EQ(contents(a), model);
    for (int step = 0; step < 3; ++step) {  // the first, a middle and the last entry
      long const at = step == 0   ? 0
                      : step == 1 ? static_cast<long>(model.size() / 2)
                                  : static_cast<long>(model.size() - 1);
      EXPECT_EQ(valueOf(a.remove(at)), model[at]);
      model.erase(model.begin() + at);
    }
    EXPECT_EQ(contents(a), model);
  }
}

TEST(Array, EntriesHoldReferences) {
  TestNumber::destroyed = 0;
  {
    KivArray a = newArray();
    a.addElement(number(1));
    a.addElement(KivObject());  // an empty entry
    a.addElement(number(2));
    EXPECT_EQ(TestNumber::destroyed.load(), 0);
    a.put(0, number(3));
    EXPECT_EQ(TestNumber::destroyed.load(), 1);
    KivObject kept = a.remove(2);
    EXPECT_EQ(TestNumber::destroyed.load(), 1);  // the answer still holds it
    a.clear();
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.isEmpty(), 1);
    EXPECT_EQ(TestNumber::destroyed.load(), 2);
    for (int v = 0; v < 40; ++v) a.addElement(number(v));
  }
  EXPECT_EQ(TestNumber::destroyed.load(), 43);
}

TEST(Array, CopyAndClone) {
  KivArray a = filled({1, 2, 3, 4, 5, 6});
  a.copy(a);
  EXPECT_EQ(contents(a), range(1, 7));

  KivArray b = filled({9});
  b.copy(a);
  EXPECT_EQ(contents(b), range(1, 7));
  EXPECT_EQ(b.equals(a), 1);
  b.copy(KivArray());  // an empty argument does nothing
  EXPECT_EQ(b.size(), 6);

  TestNumber::destroyed = 0;
  KivArray c(a.clone());
  ASSERT_NE(c.getRealObj(), nullptr);
  EXPECT_EQ(c.equals(a), 1);
  a = KivArray();
  b = KivArray();
  EXPECT_EQ(TestNumber::destroyed.load(), 0);  // the clone holds them
  EXPECT_EQ(contents(c), range(1, 7));
  c = KivArray();
  EXPECT_EQ(TestNumber::destroyed.load(), 6);
}

TEST(Array, EqualsIsIdentity) {
  KivObject x = number(1), y = number(2);
  KivArray a = newArray(), b = newArray();
  EXPECT_EQ(a.equals(b), 1);  // two empty arrays
  for (KivArray *t : {&a, &b}) {
    t->addElement(x);
    t->addElement(KivObject());
    t->addElement(y);
  }
  EXPECT_EQ(a.equals(b), 1);
  b.put(2, number(2));  // equal, not the same object
  EXPECT_EQ(a.equals(b), 0);
  b.setSize(2);
  EXPECT_EQ(a.equals(b), 0);
  EXPECT_EQ(a.equals(KivArray()), 0);
  EXPECT_EQ(a.equals(static_cast<KivObject const &>(a)), 0);
  EXPECT_EQ(a.hashCode(), 0);
}

TEST(Array, IndexOf) {
  KivObject x = number(7);
  KivArray a = newArray();
  a.addElement(KivObject());
  a.addElement(number(5));
  a.addElement(x);
  EXPECT_EQ(a.indexOf(x), 2);
  EXPECT_EQ(a.indexOf(number(5)), 1);  // by the entry's own equals
  EXPECT_EQ(a.indexOf(number(6)), -1);
  EXPECT_EQ(a.indexOf(KivObject()), -1);  // empty entries never match
}

TEST(Array, EmptyHandleAnswersNothing) {
  KivArray none;
  EXPECT_EQ(none.size(), 0);
  EXPECT_EQ(none.isEmpty(), 0);
  EXPECT_EQ(none.indexOf(number(1)), 0);
  EXPECT_EQ(none.clone().getRealObj(), nullptr);
  none.addElement(number(1));
}

TEST(Array, HeldInPlace) {
  TestNumber::destroyed = 0;
  {
    KivRArray owned{KivRArray::InPlace()};
    {
      KivArray h(&owned);
      h.addElement(number(1));
    }  // the last handle goes; the owner's reference keeps the array
    EXPECT_EQ(owned.size(), 1);
    KivRArray copy(owned);  // its own copies
    owned.clear();
    EXPECT_EQ(TestNumber::destroyed.load(), 0);
    EXPECT_EQ(valueOf(copy.at(0)), 1);
  }
  EXPECT_EQ(TestNumber::destroyed.load(), 1);
}

TEST(Array, CreateAnotherIsANewEmptyArray) {
  KivArray a = filled({1});
  KivArray b(a.createAnother());
  ASSERT_NE(b.getRealObj(), nullptr);
  EXPECT_NE(b.getRealKivObj(), a.getRealKivObj());
  EXPECT_EQ(b.size(), 0);
  EXPECT_EQ(b.getClassID(), kivClassArray);
}

}  // namespace
