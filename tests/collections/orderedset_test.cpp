#include <KivInteger.h>
#include <KivOrderedSet.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <vector>

#include "collections/KivROrderedSet.h"
#include "collections/KivROrderedSetIterator.h"
#include "support/TestNumber.h"

namespace {

// The set's less-than function receives two KivObject pointers.
int byValue(void *a, void *b) {
  return valueOf(*static_cast<KivObject *>(a)) < valueOf(*static_cast<KivObject *>(b));
}

std::vector<int> walk(KivOrderedSet const &set) {
  std::vector<int> out;
  KivOrderedSetIterator it = set.begin();
  if (it.getRealObj() == nullptr) return out;
  for (KivObject e = it.get(); e.getRealObj() != nullptr; e = it.nextElement())
    out.push_back(valueOf(e));
  return out;
}

KivOrderedSet newSet() { return KivOrderedSet(new KivROrderedSet()); }

TEST(OrderedSet, PutWalkAndRemove) {
  KivOrderedSet set = newSet();
  set.setComparator(byValue);
  for (int v : {5, 1, 3}) {
    KivObject n = number(v);
    EXPECT_EQ(set.put(n).getRealObj(), nullptr);  // put always answers empty
  }
  EXPECT_EQ(set.size(), 3);
  EXPECT_EQ(walk(set), (std::vector<int>{1, 3, 5}));

  TestNumber::destroyed = 0;
  {
    KivObject another3 = number(3);
    set.put(another3);
  }
  EXPECT_EQ(set.size(), 3);
  EXPECT_EQ(TestNumber::destroyed.load(), 1);  // the refused copy held no reference

  KivObject nine = number(9);
  KivObject three = number(3);
  EXPECT_EQ(set.remove(nine), 0);
  EXPECT_EQ(set.size(), 3);
  EXPECT_EQ(set.remove(three), 1);
  EXPECT_EQ(set.size(), 2);
  EXPECT_EQ(walk(set), (std::vector<int>{1, 5}));
}

TEST(OrderedSet, FindAndBegin) {
  KivOrderedSet set = newSet();
  set.setComparator(byValue);
  EXPECT_EQ(set.begin().getRealObj(), nullptr);
  KivObject key = number(7);
  EXPECT_EQ(set.find(key).getRealObj(), nullptr);

  KivObject four = number(4);
  KivObject seven = number(7);
  set.put(seven);
  set.put(four);
  KivOrderedSetIterator it = set.find(key);
  ASSERT_NE(it.getRealObj(), nullptr);
  EXPECT_TRUE(it.get() == seven);  // the stored object, not the key
  EXPECT_EQ(it.nextElement().getRealObj(), nullptr);
  // At the end it stays there.
  EXPECT_EQ(it.nextElement().getRealObj(), nullptr);
  EXPECT_EQ(it.get().getRealObj(), nullptr);
  EXPECT_EQ(valueOf(set.begin().get()), 4);
  EXPECT_EQ(it.getActualClassID(), kivClassOrderedSetIterator);
  EXPECT_EQ(set.getActualClassID(), kivClassOrderedSet);
}

TEST(OrderedSet, WithoutComparatorByIdentity) {
  KivOrderedSet set = newSet();
  KivObject a = number(1);
  KivObject b = number(1);
  KivObject sameAsA(a);
  set.put(a);
  set.put(b);
  set.put(sameAsA);  // another handle on a's object
  EXPECT_EQ(set.size(), 2);
  EXPECT_EQ(set.find(sameAsA).get().getRealKivObj(), a.getRealKivObj());
  EXPECT_EQ(set.remove(sameAsA), 1);
  EXPECT_EQ(set.find(a).getRealObj(), nullptr);
  EXPECT_EQ(set.size(), 1);
}

TEST(OrderedSet, ReleasesItsEntries) {
  TestNumber::destroyed = 0;
  {
    KivOrderedSet set = newSet();
    set.setComparator(byValue);
    for (int v = 0; v < 10; ++v) {
      KivObject n = number(v);
      set.put(n);
    }
    EXPECT_EQ(TestNumber::destroyed.load(), 0);  // the set holds them
    KivObject two = number(2);
    set.remove(two);
    EXPECT_EQ(TestNumber::destroyed.load(), 1);
  }
  EXPECT_EQ(TestNumber::destroyed.load(), 11);
}

TEST(OrderedSet, IteratorOutlivesTheSetHandles) {
  TestNumber::destroyed = 0;
  KivOrderedSetIterator it;
  {
    KivOrderedSet set = newSet();
    set.setComparator(byValue);
    for (int v : {30, 10, 20}) {
      KivObject n = number(v);
      set.put(n);
    }
    it = set.begin();
  }
  EXPECT_EQ(TestNumber::destroyed.load(), 0);
  std::vector<int> seen;
  for (KivObject e = it.get(); e.getRealObj() != nullptr; e = it.nextElement())
    seen.push_back(valueOf(e));
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  it = KivOrderedSetIterator();  // the last reference: set and entries go
  EXPECT_EQ(TestNumber::destroyed.load(), 3);
}

TEST(OrderedSet, ObjectsMadeByCreateAnother) {
  KivOrderedSet set = newSet();
  set.setComparator(byValue);
  KivOrderedSet other(set.createAnother());
  ASSERT_NE(other.getRealObj(), nullptr);
  EXPECT_EQ(other.size(), 0);
  KivObject a = number(2);
  KivObject b = number(1);
  other.put(a);
  other.put(b);
  EXPECT_EQ(other.size(), 2);  // no comparator: by identity

  KivOrderedSetIterator it = set.begin();
  EXPECT_EQ(it.getRealObj(), nullptr);
  KivOrderedSetIterator lone(KivOrderedSetIterator(new KivROrderedSetIterator()).createAnother());
  ASSERT_NE(lone.getRealObj(), nullptr);
  EXPECT_EQ(lone.get().getRealObj(), nullptr);
  EXPECT_EQ(lone.nextElement().getRealObj(), nullptr);
  EXPECT_EQ(set.equals(set), 0);
}

TEST(OrderedSet, EmptyHandlesAnswerEmpty) {
  KivOrderedSet none;
  KivObject n = number(1);
  EXPECT_EQ(none.size(), 0);
  EXPECT_EQ(none.put(n).getRealObj(), nullptr);
  EXPECT_EQ(none.remove(n), 0);
  EXPECT_EQ(none.begin().getRealObj(), nullptr);
  KivOrderedSetIterator noIt;
  EXPECT_EQ(noIt.get().getRealObj(), nullptr);
  // A handle on an object of another class is not a set.
  KivOrderedSet wrong(n);
  EXPECT_EQ(wrong.size(), 0);
  EXPECT_EQ(wrong.put(n).getRealObj(), nullptr);
}

}  // namespace

// The library's own boxed integers, ordered by their value.
int byIntValue(void *a, void *b) {
  KivInteger x(*static_cast<KivObject *>(a));
  KivInteger y(*static_cast<KivObject *>(b));
  return x.intValue() < y.intValue();
}

KivInteger boxed(long v) {
  KivInteger i(KivInteger::valueOf(KivString("0")));
  i.set(v);
  return i;
}

TEST(OrderedSet, HoldsBoxedIntegersByValue) {
  KivOrderedSet set = newSet();
  set.setComparator(byIntValue);
  for (long v : {5L, 1L, 3L}) {
    KivInteger i = boxed(v);
    set.put(i);
  }
  EXPECT_EQ(set.size(), 3);
  std::vector<long> seen;
  KivOrderedSetIterator it = set.begin();
  for (KivObject e = it.get(); e.getRealObj() != nullptr; e = it.nextElement())
    seen.push_back(KivInteger(e).intValue());
  EXPECT_EQ(seen, (std::vector<long>{1, 3, 5}));
  EXPECT_EQ(it.nextElement().getRealObj(), nullptr);

  KivInteger three = boxed(3), nine = boxed(9);
  set.put(three);
  EXPECT_EQ(set.size(), 3);
  EXPECT_EQ(set.remove(nine), 0);
  EXPECT_EQ(set.remove(three), 1);
  EXPECT_EQ(set.size(), 2);
}
