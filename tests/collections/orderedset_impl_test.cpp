#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "collections/_KivOrderedSetImpl.h"

namespace {

int gCalls = 0;

// Values are small integers carried in the pointer itself.
void *val(intptr_t n) { return reinterpret_cast<void *>(n); }
intptr_t num(void *p) { return reinterpret_cast<intptr_t>(p); }

int intLess(void *a, void *b) {
  ++gCalls;
  return num(a) < num(b);
}

std::vector<intptr_t> walk(_KivOrderedSetImpl const &t) {
  std::vector<intptr_t> out;
  for (_KivOrderedSetIter it = t.begin(); it != t.end(); ++it) out.push_back(num(*it));
  return out;
}

// Independent structural check: parent links and node count.
int32_t linkedNodes(_KivRedBlackTreeNode const *x, _KivRedBlackTreeNode const *parent, bool &ok) {
  if (!x) return 0;
  if (x->parent != parent) ok = false;
  return 1 + linkedNodes(x->left, x, ok) + linkedNodes(x->right, x, ok);
}

void expectSound(_KivOrderedSetImpl const &t) {
  EXPECT_TRUE(t.verify());
  bool ok = true;
  EXPECT_EQ(linkedNodes(t.header->parent, t.header, ok), t.count);
  EXPECT_TRUE(ok);
  if (t.header->parent) {
    EXPECT_EQ(t.header->parent->color, uint32_t(_KIV_RB_BLACK));
  }
  EXPECT_EQ(t.header->color, uint32_t(_KIV_RB_RED));
}

TEST(OrderedSetTree, EmptyTreeAndFirstInsert) {
  _KivOrderedSetImpl t(intLess);
  EXPECT_EQ(t.count, 0);
  EXPECT_TRUE(t.begin() == t.end());
  EXPECT_TRUE(t.verify());
  gCalls = 0;
  EXPECT_TRUE(t.find(val(1)) == t.end());
  EXPECT_TRUE(t.lower_bound(val(1)) == t.end());
  EXPECT_TRUE(t.upper_bound(val(1)) == t.end());
  EXPECT_EQ(t.insert_unique(val(7)), 1);
  EXPECT_EQ(gCalls, 0);  // nothing to compare with
  _KivRedBlackTreeNode *root = t.header->parent;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(t.header->left, root);
  EXPECT_EQ(t.header->right, root);
  EXPECT_EQ(root->color, uint32_t(_KIV_RB_BLACK));
  EXPECT_EQ(root->parent, t.header);
}

TEST(OrderedSetTree, InsertUniqueAnswersNewCountOrZero) {
  _KivOrderedSetImpl t(intLess);
  EXPECT_EQ(t.insert_unique(val(5)), 1);
  EXPECT_EQ(t.insert_unique(val(3)), 2);
  EXPECT_EQ(t.insert_unique(val(5)), 0);
  EXPECT_EQ(t.insert_unique(val(3)), 0);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(walk(t), (std::vector<intptr_t>{3, 5}));
}

TEST(OrderedSetTree, MovesAroundTheEnd) {
  _KivOrderedSetImpl t(intLess);
  for (intptr_t v : {40, 10, 30, 20, 50}) t.insert_unique(val(v));
  _KivOrderedSetIter it = t.end();
  --it;
  EXPECT_EQ(num(*it), 50);
  _KivOrderedSetIter after = it++;
  EXPECT_EQ(num(*after), 50);
  EXPECT_TRUE(it == t.end());
  it = t.begin();
  EXPECT_EQ(num(*it), 10);
  ++it;
  --it;
  EXPECT_EQ(num(*it), 10);

  std::vector<intptr_t> backwards;
  for (_KivOrderedSetIter b = t.end(); b != t.begin();) backwards.push_back(num(*--b));
  EXPECT_EQ(backwards, (std::vector<intptr_t>{50, 40, 30, 20, 10}));

  _KivOrderedSetImpl one(intLess);
  one.insert_unique(val(1));
  _KivOrderedSetIter e = one.end();
  EXPECT_EQ(num(*--e), 1);
  EXPECT_TRUE(++e == one.end());
}

TEST(OrderedSetTree, Bounds) {
  _KivOrderedSetImpl t(intLess);
  for (intptr_t v : {10, 20, 30}) t.insert_unique(val(v));
  struct Case {
    intptr_t key;
    intptr_t lower, upper, found;  // 0 = end
  } const cases[] = {
      {5, 10, 10, 0}, {10, 10, 20, 10}, {15, 20, 20, 0}, {30, 30, 0, 30}, {35, 0, 0, 0},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.key);
    auto at = [&](_KivOrderedSetIter i) { return i == t.end() ? 0 : num(*i); };
    EXPECT_EQ(at(t.lower_bound(val(c.key))), c.lower);
    EXPECT_EQ(at(t.upper_bound(val(c.key))), c.upper);
    EXPECT_EQ(at(t.find(val(c.key))), c.found);
  }
}

TEST(OrderedSetTree, RandomInsertsAndErasesStayBalanced) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<intptr_t> pick(1, 3000);
  _KivOrderedSetImpl t(intLess);
  std::set<intptr_t> model;
  for (int i = 0; i < 10000; ++i) {
    intptr_t v = pick(rng);
    unsigned const op = rng() % 6;
    if (op < 4) {
      // Plain, with the fitting hint, or with a hint at either end.
      int32_t r = op == 0   ? t.insert_unique(val(v))
                  : op == 1 ? t.insert_unique(t.lower_bound(val(v)), val(v))
                  : op == 2 ? t.insert_unique(t.begin(), val(v))
                            : t.insert_unique(t.end(), val(v));
      bool inserted = model.insert(v).second;
      ASSERT_EQ(r, inserted ? int32_t(model.size()) : 0);
    } else {
      _KivOrderedSetIter it = t.find(val(v));
      ASSERT_EQ(it != t.end(), model.count(v) == 1);
      if (it != t.end()) {
        t.erase(it);
        model.erase(v);
      }
    }
    if (i % 1000 == 0) {
      ASSERT_TRUE(t.verify());
    }
  }
  expectSound(t);
  EXPECT_EQ(t.count, int32_t(model.size()));
  EXPECT_EQ(walk(t), std::vector<intptr_t>(model.begin(), model.end()));
  EXPECT_EQ(num(t.header->left->value), *model.begin());
  EXPECT_EQ(num(t.header->right->value), *model.rbegin());

  // Drain it one node at a time from the front.
  while (t.count > 0) t.erase(t.begin());
  expectSound(t);
}

TEST(OrderedSetTree, HintedInsert) {
  _KivOrderedSetImpl t(intLess);
  // Ascending at the end, descending at the front, then hints in the middle.
  for (intptr_t v = 100; v < 200; v += 2) EXPECT_GT(t.insert_unique(t.end(), val(v)), 0);
  for (intptr_t v = 98; v > 0; v -= 2) EXPECT_GT(t.insert_unique(t.begin(), val(v)), 0);
  for (intptr_t v = 1; v < 200; v += 2) EXPECT_GT(t.insert_unique(t.find(val(v + 1)), val(v)), 0);
  // Hints that do not fit, and equivalent values.
  EXPECT_EQ(t.insert_unique(t.begin(), val(250)), 200);
  EXPECT_EQ(t.insert_unique(t.end(), val(0)), 201);
  EXPECT_EQ(t.insert_unique(t.find(val(50)), val(50)), 0);
  EXPECT_EQ(t.insert_unique(t.begin(), val(0)), 0);
  EXPECT_EQ(t.insert_unique(t.end(), val(250)), 0);
  expectSound(t);
  std::vector<intptr_t> expected;
  for (intptr_t v = 0; v < 200; ++v) expected.push_back(v);
  expected.push_back(250);
  EXPECT_EQ(walk(t), expected);

  // A hint that fits costs a comparison or two instead of a descent.
  gCalls = 0;
  EXPECT_GT(t.insert_unique(t.end(), val(300)), 0);
  EXPECT_LE(gCalls, 2);
  _KivOrderedSetIter hint = t.find(val(250));
  gCalls = 0;
  EXPECT_GT(t.insert_unique(hint, val(249)), 0);
  EXPECT_LE(gCalls, 3);

  _KivOrderedSetImpl empty(intLess);
  EXPECT_EQ(empty.insert_unique(empty.end(), val(1)), 1);
  EXPECT_TRUE(empty.verify());
}

TEST(OrderedSetTree, EraseRangesAndClear) {
  _KivOrderedSetImpl t(intLess);
  for (intptr_t v = 1; v <= 20; ++v) t.insert_unique(val(v));
  t.erase(t.find(val(5)), t.find(val(15)));
  EXPECT_EQ(t.count, 10);
  EXPECT_EQ(walk(t), (std::vector<intptr_t>{1, 2, 3, 4, 15, 16, 17, 18, 19, 20}));
  expectSound(t);
  t.erase(t.find(val(3)), t.find(val(3)));
  EXPECT_EQ(t.count, 10);

  gCalls = 0;
  t.erase(t.begin(), t.end());
  EXPECT_EQ(gCalls, 0);
  EXPECT_EQ(t.count, 0);
  EXPECT_TRUE(t.verify());
  EXPECT_EQ(t.header->left, t.header);
  // Still usable afterwards.
  EXPECT_EQ(t.insert_unique(val(2)), 1);
  t.clear();
  EXPECT_TRUE(t.begin() == t.end());
}

TEST(OrderedSetTree, AssignCopiesStructureAndSwapExchanges) {
  _KivOrderedSetImpl a(intLess);
  for (intptr_t v = 1; v <= 50; ++v) a.insert_unique(val(v * 3));
  _KivOrderedSetImpl b(nullptr);
  b.insert_unique(val(999));
  b = a;
  EXPECT_EQ(b.less, a.less);
  EXPECT_EQ(b.count, a.count);
  EXPECT_EQ(walk(b), walk(a));
  expectSound(b);
  EXPECT_NE(b.header->parent, a.header->parent);
  EXPECT_EQ(b.header->parent->value, a.header->parent->value);  // same shape
  b.erase(b.begin());
  EXPECT_EQ(a.count, 50);
  EXPECT_EQ(num(*a.begin()), 3);

  _KivOrderedSetImpl &same = b;
  b = same;  // no change
  EXPECT_EQ(b.count, 49);

  _KivOrderedSetImpl c(nullptr);
  c.insert_unique(val(1));
  c.swap(b);
  EXPECT_EQ(c.count, 49);
  EXPECT_EQ(c.less, a.less);
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.less, nullptr);
  expectSound(c);
  expectSound(b);

  _KivOrderedSetImpl empty(intLess);
  c = empty;
  EXPECT_EQ(c.count, 0);
  EXPECT_TRUE(c.verify());
}

TEST(OrderedSetTree, WithoutLessOrdersByAddress) {
  int x = 0, y = 0;
  _KivOrderedSetImpl t(nullptr);
  EXPECT_EQ(t.insert_unique(&x), 1);
  EXPECT_EQ(t.insert_unique(&y), 2);
  EXPECT_EQ(t.insert_unique(&x), 0);
  EXPECT_EQ(*t.find(&y), &y);
  EXPECT_TRUE(t.find(&t) == t.end());
  uintptr_t first = reinterpret_cast<uintptr_t>(*t.begin());
  uintptr_t second = reinterpret_cast<uintptr_t>(*++t.begin());
  EXPECT_LT(first, second);
  EXPECT_TRUE(t.verify());
}

TEST(OrderedSetTree, WithoutHeaderStoresNothing) {
  // The state a tree is left in when its header cannot be allocated.
  _KivOrderedSetImpl t(intLess);
  std::free(t.header);
  t.header = nullptr;
  EXPECT_FALSE(t.valid());
  EXPECT_EQ(t.insert_unique(val(1)), 0);
  EXPECT_EQ(t.insert_unique(t.end(), val(1)), 0);
  EXPECT_TRUE(t.begin() == t.end());
  EXPECT_TRUE(t.find(val(1)) == t.end());
  EXPECT_TRUE(t.lower_bound(val(1)) == t.end());
  EXPECT_FALSE(t.verify());
  _KivOrderedSetImpl other(intLess);
  other.insert_unique(val(3));
  t = other;
  EXPECT_EQ(t.count, 0);
  t.clear();
}

TEST(OrderedSetTree, VerifyCatchesBrokenTrees) {
  _KivOrderedSetImpl t(intLess);
  for (intptr_t v = 1; v <= 15; ++v) t.insert_unique(val(v));
  ASSERT_TRUE(t.verify());

  // Recolouring the largest node breaks a black height or makes a red pair.
  _KivRedBlackTreeNode *root = t.header->parent;
  _KivRedBlackTreeNode *n = root->right;
  while (n->right) n = n->right;
  uint32_t saved = n->color;
  n->color = n->color == _KIV_RB_RED ? _KIV_RB_BLACK : _KIV_RB_RED;
  EXPECT_FALSE(t.verify());
  n->color = saved;

  void *v = root->left->value;  // out of order
  root->left->value = val(1000);
  EXPECT_FALSE(t.verify());
  root->left->value = v;

  _KivRedBlackTreeNode *leftmost = t.header->left;
  t.header->left = root;
  EXPECT_FALSE(t.verify());
  t.header->left = leftmost;

  t.count = 0;  // non-empty tree claiming no values
  EXPECT_FALSE(t.verify());
  t.count = 15;
  EXPECT_TRUE(t.verify());
}

}  // namespace
