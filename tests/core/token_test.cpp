// The token table.
#include <gtest/gtest.h>

#include <set>

#include "core/KivObjectInternals.h"
#include "core/KivToken.h"

TEST(Tokens, ObjectTokens) {
  uint32_t t;
  {
    KivObject h(new KivRObject);
    t = KivTokenOf(h);
    EXPECT_NE(t, 0u);
    KivObject copy(h);
    EXPECT_EQ(KivTokenOf(copy), t);
    KivObject back = KivTokenObject(t);
    EXPECT_TRUE(back == h);
    EXPECT_EQ(KivObjectInternals::count(h.getRealKivObj()), 3);
    EXPECT_EQ(KivTokenOf(KivObject()), 0u);
    EXPECT_EQ(KivTokenGet(t, 1), nullptr);  // objects are not records
    KivTokenDrop(t);                        // nor dropped as records
    EXPECT_TRUE(KivTokenObject(t) == h);
  }
  EXPECT_TRUE(KivTokenObject(t) == 0);
  EXPECT_TRUE(KivTokenObject(0) == 0);

  // A new object does not get the old token back soon.
  std::set<uint32_t> seen{t};
  for (int i = 0; i < 100; ++i) {
    KivObject h(new KivRObject);
    EXPECT_TRUE(seen.insert(KivTokenOf(h)).second);
  }
}

TEST(Tokens, RecordTokens) {
  int record = 0, other = 0;
  uint32_t t = KivTokenPut(&record, 7);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(KivTokenGet(t, 7), &record);
  EXPECT_EQ(KivTokenGet(t, 8), nullptr);
  EXPECT_EQ(KivTokenGet(t, 0), nullptr);
  EXPECT_TRUE(KivTokenObject(t) == 0);
  EXPECT_EQ(KivTokenPut(nullptr, 7), 0u);
  EXPECT_EQ(KivTokenPut(&other, 0), 0u);
  KivTokenDrop(t);
  EXPECT_EQ(KivTokenGet(t, 7), nullptr);

  // Made-up tokens resolve to nothing (a live table, many guesses).
  uint32_t live = KivTokenPut(&other, 7);
  int hits = 0;
  for (uint32_t guess = 1; guess < 200000; guess += 7)
    if (guess != live && KivTokenGet(guess, 7) != nullptr) ++hits;
  EXPECT_EQ(hits, 0);
  KivTokenDrop(live);
}

TEST(Tokens, ClearEmptiesTheTable) {
  KivObject h(new KivRObject);
  int record = 0;
  uint32_t object = KivTokenOf(h);
  uint32_t rec = KivTokenPut(&record, 3);
  kivTokenTableClear();
  EXPECT_TRUE(KivTokenObject(object) == 0);
  EXPECT_EQ(KivTokenGet(rec, 3), nullptr);
  uint32_t again = KivTokenOf(h);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, object);
  EXPECT_TRUE(KivTokenObject(again) == h);
}
