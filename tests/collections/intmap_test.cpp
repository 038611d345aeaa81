#include <KivIntMap.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(IntMap, PutFindRemove) {
  KivIntMap m;
  EXPECT_EQ(m.size(), 0);
  EXPECT_EQ(m.find(3), nullptr);
  m.put(-5, 1);
  m.put(3, 2);
  _KivIntMapPair *three = m.find(3);
  ASSERT_NE(three, nullptr);
  m.put(3, 7);
  EXPECT_EQ(m.size(), 2);
  EXPECT_EQ(m.find(3), three);  // overwritten in place
  EXPECT_EQ(three->key, 3);
  EXPECT_EQ(three->value, 7);
  EXPECT_EQ(m.find(-5)->value, 1);

  EXPECT_EQ(m.remove(9), 0);
  EXPECT_EQ(m.size(), 2);
  EXPECT_EQ(m.remove(3), 1);
  EXPECT_EQ(m.find(3), nullptr);
  EXPECT_EQ(m.size(), 1);
  EXPECT_EQ(m.remove(3), 0);

  three = nullptr;
  m.find(-5)->value = 42;  // values may change through the pointer
  EXPECT_EQ(m.find(-5)->value, 42);
}

TEST(IntMap, KeysAreSigned32BitAndValuesFullWidth) {
  KivIntMap m;
  m.put(INT32_MIN, 1);
  m.put(-1, 2);
  m.put(0, 3);
  m.put(INT32_MAX, 4);
  EXPECT_EQ(m.size(), 4);
  EXPECT_EQ(m.find(INT32_MIN)->value, 1);
  EXPECT_EQ(m.find(INT32_MAX)->value, 4);
  // A key beyond 32 bits is cut to its low 32 bits.
  EXPECT_EQ(m.find((1L << 32) + 0)->value, 3);

  int target = 0;
  long const address = static_cast<long>(reinterpret_cast<intptr_t>(&target));
  m.put(7, address);
  EXPECT_EQ(reinterpret_cast<int *>(m.find(7)->value), &target);
  m.put(8, LONG_MIN);
  EXPECT_EQ(m.find(8)->value, LONG_MIN);
}

int gReverseCalls = 0;
int reverseLess(void *a, void *b) {
  ++gReverseCalls;
  return static_cast<_KivIntMapPair *>(a)->key > static_cast<_KivIntMapPair *>(b)->key;
}

TEST(IntMap, ComparatorReplacesTheOrder) {
  KivIntMap m;
  m.setComparator(reverseLess);
  gReverseCalls = 0;
  for (long k : {1, 5, 3}) m.put(k, k * 10);
  EXPECT_GT(gReverseCalls, 0);
  EXPECT_EQ(m.find(5)->value, 50);
  EXPECT_EQ(m.remove(1), 1);
  // Null gives the default order back, so lookups still find what a
  // consistent order placed.
  m.setComparator(nullptr);
  KivIntMap plain;
  plain.setComparator(nullptr);
  plain.put(2, 1);
  plain.put(2, 5);
  EXPECT_EQ(plain.size(), 1);
  EXPECT_EQ(plain.find(2)->value, 5);
}

// put decides through the virtual find.
class NeverFinds : public KivIntMap {
 public:
  _KivIntMapPair *find(long) override { return nullptr; }
};

TEST(IntMap, PutDecidesThroughVirtualFind) {
  NeverFinds m;
  m.put(1, 10);
  m.put(1, 20);  // not found, so an insert, which the tree refuses
  EXPECT_EQ(m.size(), 1);
  EXPECT_EQ(m.KivIntMap::find(1)->value, 10);
}

TEST(IntMap, ManyKeys) {
  KivIntMap *m = new KivIntMap;
  // Keys -500..499 in a scrambled order (7919 is prime to 1000).
  for (long i = 0; i < 1000; ++i) {
    long k = i * 7919 % 1000 - 500;
    m->put(k, k * 2);
  }
  EXPECT_EQ(m->size(), 1000);
  for (long k = -500; k < 500; k += 2) EXPECT_EQ(m->remove(k), 1);
  EXPECT_EQ(m->size(), 500);
  for (long k = -500; k < 500; ++k) {
    _KivIntMapPair *p = m->find(k);
    if (k % 2 == 0) {
      EXPECT_EQ(p, nullptr) << k;
    } else {
      ASSERT_NE(p, nullptr) << k;
      EXPECT_EQ(p->value, k * 2);
    }
  }
  delete m;  // frees every pair (AddressSanitizer watches)
}

}  // namespace
