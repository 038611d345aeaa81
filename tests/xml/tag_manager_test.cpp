// A tag manager of its own, made through the factory, away from the
// process dictionary.
#include <KivFactory.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <KivTagRange.h>
#include <gtest/gtest.h>

#include <string>

#include "core/KivGlobals.h"
#include "support/StringText.h"
#include "xml/KivRTagManager.h"
#include "xml/KivTagBuiltin.h"

namespace {

class FreshManager : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    KivFactory::init();
    kivTagClassesRegister();
    m = KivTagManager(KivFactory::getObjectStatic(kivClassTagManager, 0, 0L));
    ASSERT_NE(m.getRealObj(), nullptr);
  }
  void TearDown() override {
    m = KivTagManager();
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
  KivTagManager m;
};

TEST_F(FreshManager, TableNamesAndLookUps) {
  char const *names[] = {"A", "B", "C"};
  EXPECT_EQ(m.loadTagTable(0x40000, 0x407ff, 3, names), 1);
  EXPECT_EQ(m.nameToTag(KivString("B")), 0x40001);
  EXPECT_EQ(m.add(KivString("D")), 0x40003);
  EXPECT_EQ(text(m.tagToName(0x40003)), "D");
  EXPECT_EQ(m.tagToName(0x40004).getRealObj(), nullptr);
  EXPECT_EQ(m.nameToTag(KivString("E")), 0);  // a pure look-up
  EXPECT_EQ(m.tagToName(0x40004).getRealObj(), nullptr);
  EXPECT_EQ(m.getNextRange(0), 0x40800);
  // Entries answer their own name and number.
  KivTagEntry *e = m.getEntry(0x40001);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getTag(), 0x40001);
  EXPECT_EQ(e->getName().getRealObj(), e->getName().getRealObj());
  EXPECT_EQ(text(e->getName()), "B");
  EXPECT_EQ(m.getEntry(0x40004), nullptr);
  // Empty names number nothing.
  EXPECT_EQ(m.add(KivString()), 0);
  EXPECT_EQ(m.add(static_cast<signed char *>(nullptr)), 0);
}

TEST_F(FreshManager, FullRangeRollsOverToANewBlock) {
  char const *names[] = {"A", "B"};
  EXPECT_EQ(m.loadTagTable(0x40000, 0x40001, 2, names), 1);
  EXPECT_EQ(m.add(KivString("C")), 0x40002);
  EXPECT_EQ(m.add(KivString("D")), 0x40003);
  EXPECT_EQ(m.getNextRange(0), 0x40802);
  EXPECT_EQ(text(m.tagToName(0x40001)), "B");
  EXPECT_EQ(text(m.tagToName(0x40002)), "C");

  KivTagNameSpace ns = m.setNameSpace(KivString("ns"), KivString("urn:x"));
  ASSERT_NE(ns.getRealObj(), nullptr);
  EXPECT_EQ(text(ns.getName()), "ns");
  EXPECT_EQ(text(ns.getURL()), "urn:x");
  EXPECT_EQ(m.add(KivString("X")), 0x40802);   // a fresh block for the new name space
  EXPECT_EQ(m.add(KivString("A")), 0x40803);   // its own number for a known name
  EXPECT_EQ(text(m.tagToName(0x40802)), "X");  // numbers are found across name spaces
  EXPECT_EQ(m.setNameSpace(KivString("ns"), KivString("urn:x")).getRealKivObj(),
            ns.getRealKivObj());

  m.setNameSpace(KivString(""), KivString(""));
  EXPECT_EQ(m.nameToTag(KivString("A")), 0x40000);
  EXPECT_EQ(m.nameToTag(KivString("X")), 0);
  EXPECT_EQ(text(m.tagToName(0x40802)), "X");
  // A name space of the same name with another URL is another one.
  m.setNameSpace(KivString("ns"), KivString("urn:y"));
  EXPECT_EQ(m.nameToTag(KivString("X")), 0);
}

TEST_F(FreshManager, NumbersFollowTablePositions) {
  char const *names[] = {"A", nullptr, "C", "A", "D"};
  EXPECT_EQ(m.loadTagTable(0x100, 0x1ff, 5, names), 1);
  EXPECT_EQ(m.nameToTag(KivString("C")), 0x102);
  EXPECT_EQ(m.tagToName(0x101).getRealObj(), nullptr);  // reserved, unnamed
  EXPECT_EQ(m.nameToTag(KivString("A")), 0x100);        // a known name keeps its number
  EXPECT_EQ(m.tagToName(0x103).getRealObj(), nullptr);
  EXPECT_EQ(m.nameToTag(KivString("D")), 0x104);
  EXPECT_EQ(m.add(KivString("E")), 0x105);  // the table's range stays current
  EXPECT_EQ(m.getNextRange(0), 0x40000);    // a table below the next free number leaves it
}

TEST_F(FreshManager, BadAndOverlappingTablesAreRefused) {
  char const *names[] = {"A", "B", "C"};
  ASSERT_EQ(m.loadTagTable(0x1000, 0x10ff, 3, names), 1);
  char const *other[] = {"P", "Q"};
  struct Case {
    long first, last, count;
  } const refused[] = {
      {0x1000, 0x1000, 1},       // the same first number
      {0x10ff, 0x1200, 2},       // meets the block's end
      {0x0f00, 0x1000, 2},       // meets its start
      {0x1050, 0x1060, 2},       // inside it
      {0x2000, 0x2000, 2},       // more names than numbers
      {0x2010, 0x2000, 0},       // last before first
      {0, 0, 1},                 // no bounds
      {0x2000, 0x80000000L, 2},  // past the 32-bit numbers
      {0x2000, 0x2010, -1},
  };
  for (Case const &c : refused) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(m.loadTagTable(c.first, c.last, c.count, other), 0);
  }
  EXPECT_EQ(m.nameToTag(KivString("P")), 0);
  EXPECT_EQ(m.nameToTag(KivString("B")), 0x1001);
  EXPECT_EQ(m.loadTagTable(0x2000, 0x2001, 2, other), 1);
  EXPECT_EQ(m.nameToTag(KivString("Q")), 0x2001);
}

// Both look-up paths: the hash index and, when it could not grow, the
// ordered set.
TEST_F(FreshManager, EightBitNamesAreTheirBytesWidened) {
  KivRTagManager *real = static_cast<KivRTagManager *>(m.getRealKivObj());
  auto bytes = [](char const *t) { return reinterpret_cast<signed char *>(const_cast<char *>(t)); };
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "index" : "set");
    if (!indexed) real->_stopIndex();
    std::string const p = indexed ? "i" : "s";
    // The 8-bit name first, then the string of the same bytes.
    std::string const eacute = p + "\xC3\xA9t\xC3\xA9";
    long const first = m.add(bytes(eacute.c_str()));
    EXPECT_NE(first, 0);
    EXPECT_EQ(m.add(KivString(eacute.c_str())), first);
    EXPECT_EQ(m.nameToTag(KivString(eacute.c_str())), first);
    // The string first, beside a name that differs in a unit above 0xFF.
    unsigned short latin[] = {static_cast<unsigned short>(p[0]), 0xE9, 'x', 0};
    unsigned short wider[] = {static_cast<unsigned short>(p[0]), 0xE9, 'x', 0x100, 0};
    long const wide = m.add(KivString(wider));
    long const narrow = m.add(KivString(latin));
    EXPECT_NE(narrow, wide);
    std::string const eight = p + "\xE9x";
    EXPECT_EQ(m.add(bytes(eight.c_str())), narrow);
    EXPECT_EQ(m.add(KivString(wider)), wide);
    // A 0 unit inside a name is part of it.
    unsigned short z1[] = {'z', 0, 'a'}, z2[] = {'z', 0, 'b'};
    KivString const zeroA(z1, 0, 3), zeroB(z2, 0, 3);
    long const za = m.add(zeroA);
    EXPECT_NE(za, 0);
    EXPECT_NE(m.add(zeroB), za);
    EXPECT_EQ(m.add(zeroA), za);
    EXPECT_NE(m.add(bytes("z")), za);  // the 8-bit name ends at its terminator
    // Case matters.
    EXPECT_NE(m.add(KivString((p + "abc").c_str())), m.add(KivString((p + "ABC").c_str())));
    EXPECT_EQ(m.add(KivString((p + "abc").c_str())), m.add(KivString((p + "abc").c_str())));
  }
}

TEST_F(FreshManager, LookUpsWithoutTheHashIndex) {
  // When the index could not grow, the ordered set answers.
  char const *names[] = {"A", "B", "C"};
  ASSERT_EQ(m.loadTagTable(0x100, 0x1ff, 3, names), 1);
  KivRTagManager *real = static_cast<KivRTagManager *>(m.getRealKivObj());
  real->_stopIndex();
  EXPECT_EQ(m.nameToTag(KivString("B")), 0x101);
  EXPECT_EQ(m.add(reinterpret_cast<signed char *>(const_cast<char *>("C"))), 0x102);
  EXPECT_EQ(m.add(KivString("D")), 0x103);
  EXPECT_EQ(m.add(KivString("D")), 0x103);
  EXPECT_EQ(m.nameToTag(KivString("E")), 0);
}

TEST_F(FreshManager, NumbersStopAtTheLast32BitNumber) {
  char const *names[] = {"Top"};
  ASSERT_EQ(m.loadTagTable(0x7FFFF800L, 0x7FFFFFFFL, 1, names), 1);
  long const n = m.add(KivString("next"));
  EXPECT_EQ(n, 0x7FFFF801L);
  EXPECT_EQ(m.getNextRange(1), 0);  // nothing left to reserve
  // Fill the table's block; the name after it cannot be numbered.
  KivTagRange *range = nullptr;
  {
    KivRTagManager *real = static_cast<KivRTagManager *>(m.getRealKivObj());
    range = real->_rangeOf(0x7FFFF800L);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->getCount(), 2);
  }
  for (long i = 2; i < 0x800; ++i) m.add(KivString::valueOf(i));
  EXPECT_EQ(m.nameToTag(KivString::valueOf(0x7FFL)), 0x7FFFFFFFL);
  EXPECT_EQ(m.add(KivString("one too many")), 0);
  EXPECT_EQ(m.nameToTag(KivString("one too many")), 0);
}

TEST_F(FreshManager, NameSpacesOutliveTheirManager) {
  KivTagNameSpace ns = m.setNameSpace(KivString("kept"), KivString("urn:k"));
  long const a = m.add(KivString("a"));
  ASSERT_NE(a, 0);
  KivTagNameSpace def = m.setNameSpace(KivString(), KivString());
  m = KivTagManager();
  EXPECT_EQ(ns.nameToTag(KivString("a")), a);
  EXPECT_EQ(ns.add(KivString("b")), 0);  // no manager to number it
  EXPECT_EQ(ns.tagToName(a).getRealObj(), nullptr);
  EXPECT_EQ(def.add(KivString("c")), 0);
}

TEST_F(FreshManager, StandaloneObjects) {
  // Made by the factory on their own, they number nothing and find nothing.
  KivTagNameSpace ns(KivFactory::getObjectStatic(kivClassTagNameSpace, 0, 0L));
  ASSERT_NE(ns.getRealObj(), nullptr);
  EXPECT_EQ(ns.add(KivString("a")), 0);
  EXPECT_EQ(ns.getName().getRealObj(), nullptr);
  KivTagEntry e(KivFactory::getObjectStatic(kivClassTagEntry, 0, 0L));
  ASSERT_NE(e.getRealObj(), nullptr);
  e.set(KivString("n"), 0);
  e.setTag(7);
  EXPECT_EQ(text(e.getName()), "n");
  EXPECT_EQ(e.getTag(), 7);
  // A fresh manager answers the table name of 0 like any other.
  char const *names[] = {"NullTerminator"};
  ASSERT_EQ(m.loadTagTable(0, 0x10, 1, names), 1);
  EXPECT_EQ(text(m.tagToName(0)), "NullTerminator");
}

}  // namespace

namespace {

// An entry renumbered or renamed in place: the name index never answers from
// what the entry no longer holds.
TEST_F(FreshManager, LookUpsFollowAnEntryChangedInPlace) {
  char const *names[] = {"Alpha", "Beta"};
  ASSERT_EQ(m.loadTagTable(0x40000, 0x407ff, 2, names), 1);
  KivTagEntry *alpha = m.getEntry(0x40000);
  ASSERT_NE(alpha, nullptr);
  alpha->setTag(0x40010);
  EXPECT_EQ(m.nameToTag(KivString("Alpha")), 0x40010);

  KivTagEntry *beta = m.getEntry(0x40001);
  ASSERT_NE(beta, nullptr);
  beta->set(KivString("Omega"), 0);
  EXPECT_EQ(m.nameToTag(KivString("Beta")), 0);

  // The index grows several times; the changed entries' slots move with it.
  for (int i = 0; i < 300; ++i) {
    std::string const name = "n" + std::to_string(i);
    ASSERT_EQ(m.add(KivString(name.c_str())), 0x40002 + i);
  }
  EXPECT_EQ(m.nameToTag(KivString("Alpha")), 0x40010);
  EXPECT_EQ(m.nameToTag(KivString("Beta")), 0);
  alpha->setTag(0x40020);  // told again after the growth
  EXPECT_EQ(m.nameToTag(KivString("Alpha")), 0x40020);
  for (int i = 0; i < 300; i += 37) {
    std::string const name = "n" + std::to_string(i);
    EXPECT_EQ(m.nameToTag(KivString(name.c_str())), 0x40002 + i);
  }
}

}  // namespace
