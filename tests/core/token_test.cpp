// The token table.
#include <gtest/gtest.h>

#include <set>

#include "core/KivObjectInternals.h"
#include "core/KivObjectToken.h"
#include "core/KivRecordToken.h"

TEST(Tokens, ObjectTokens) {
  // Declared outside the block so that the token can be looked up after the handles are gone.
  uint32_t t;
  {
    KivObject h(new KivRObject);
    t = kivTokenOf(h);
    EXPECT_NE(t, 0u);
    KivObject copy(h);
    EXPECT_EQ(kivTokenOf(copy), t);
    KivObject back = kivTokenObject(t);
    EXPECT_TRUE(back == h);
    // The three are h, copy and back; the token itself holds no reference.
    EXPECT_EQ(KivObjectInternals::count(h.getRealKivObj()), 3);
    EXPECT_EQ(kivTokenOf(KivObject()), 0u);
    EXPECT_EQ(kivTokenGet(t, 1), nullptr);  // objects are not records
    kivTokenDrop(t);                        // nor dropped as records
    EXPECT_TRUE(kivTokenObject(t) == h);
  }
  // With the last handle gone the object is gone too, and its old token finds nothing.
  EXPECT_TRUE(kivTokenObject(t) == 0);
  EXPECT_TRUE(kivTokenObject(0) == 0);

  // A new object does not get the old token back soon.
  std::set<uint32_t> seen{t};
  // Each object dies at the end of its round, so a later one may get the same address but must
  // still get a new token.
  for (int i = 0; i < 100; ++i) {
    KivObject h(new KivRObject);
    EXPECT_TRUE(seen.insert(kivTokenOf(h)).second);
  }
}

TEST(Tokens, RecordTokens) {
  int record = 0, other = 0;
  // The second argument must be given again to read the record; 0 is refused here and matches
  // nothing in kivTokenGet.
  uint32_t t = kivTokenPut(&record, 7);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(kivTokenGet(t, 7), &record);
  EXPECT_EQ(kivTokenGet(t, 8), nullptr);
  EXPECT_EQ(kivTokenGet(t, 0), nullptr);
  EXPECT_TRUE(kivTokenObject(t) == 0);
  EXPECT_EQ(kivTokenPut(nullptr, 7), 0u);
  EXPECT_EQ(kivTokenPut(&other, 0), 0u);
  kivTokenDrop(t);
  EXPECT_EQ(kivTokenGet(t, 7), nullptr);

  // Made-up tokens resolve to nothing (a live table, many guesses).
  uint32_t live = kivTokenPut(&other, 7);
  int hits = 0;
  // Steps of 7 give 28,572 guesses; the live token is left out because it rightly resolves.
  for (uint32_t guess = 1; guess < 200000; guess += 7)
    if (guess != live && kivTokenGet(guess, 7) != nullptr) ++hits;
  EXPECT_EQ(hits, 0);
  kivTokenDrop(live);
}

TEST(Tokens, ClearEmptiesTheTable) {
  KivObject h(new KivRObject);
  int record = 0;
  uint32_t object = kivTokenOf(h);
  uint32_t rec = kivTokenPut(&record, 3);
  // The object outlives the table's entry, so asking again gives it a new token while the old one
  // stays dead.
  kivTokenTableClear();
  EXPECT_TRUE(kivTokenObject(object) == 0);
  EXPECT_EQ(kivTokenGet(rec, 3), nullptr);
  uint32_t again = kivTokenOf(h);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, object);
  EXPECT_TRUE(kivTokenObject(again) == h);
}
