/*
 * Checks the built-in tag tables against fixed numbers and names, and the generator script against
 * the checked-in source. Two look-ups carry the table tests: one finds the name at a number, the
 * other the block that reserves it, so a number can be reserved and still have no name. The
 * generator tests run python3 through the shell, take scripts and data from under KIV_SOURCE_DIR,
 * and write to temporary paths holding the process id, so that test processes running at once keep
 * apart.
 */
#include <KivClassIds.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "xml/KivTagTables.h"

namespace {

// The name of a number, or null when no table names it.
char const *nameOf(int32_t tag) {
  // Bounded by count, not by last, since names holds count entries only. An entry may itself be
  // null, so a null result does not tell an unnamed entry from a number past the names.
  for (KivBuiltinTagTable const &t : gKivBuiltinTagTables)
    if (tag >= t.first && tag < t.first + t.count) return t.names[tag - t.first];
  return nullptr;
}

// Finds the block whose range, both ends included, reserves the number, or null between blocks.
// 0x407ff belongs to the block at 0x40000 although its 297 entries end at 0x40128.
KivBuiltinTagTable const *blockOf(int32_t tag) {
  for (KivBuiltinTagTable const &t : gKivBuiltinTagTables)
    if (tag >= t.first && tag <= t.last) return &t;
  return nullptr;
}

// Reads in binary so that line endings take part in the comparison. A file that cannot be opened
// gives an empty string, which the caller has to check for.
std::string readFile(std::string const &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TagTables, BlocksCountsAndOrder) {
  struct Expected {
    int32_t first, last, count;
  } const expected[kivBuiltinTagTableCount] = {
      {0x0, 0x80e7, 1422},     {0x80e8, 0x9b77, 493},   {0x9b78, 0x9c3f, 80},
      {0xa410, 0xa7f7, 612},   {0xc350, 0xd6d7, 379},   {0xe290, 0xe677, 23},
      {0x40000, 0x407ff, 297}, {0x40800, 0x409ff, 489},
  };
  for (int i = 0; i < kivBuiltinTagTableCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gKivBuiltinTagTables[i].first, expected[i].first);
    EXPECT_EQ(gKivBuiltinTagTables[i].last, expected[i].last);
    EXPECT_EQ(gKivBuiltinTagTables[i].count, expected[i].count);
  }
}

TEST(TagTables, KnownNumbersAndNames) {
  struct Pair {
    int32_t tag;
    char const *name;
  } const pairs[] = {
      {0x0, "NullTerminator"},
      {0x30, "Subscribe"},
      {0x4e, "Date"},
      {0x1a2, "RelationshipThread"},
      {0x58d, "ContactsABRecordId"},
      {0x80e8, "UserFullName"},
      {0x82d4, "DisableHTMLView"},
      {0x9b78, "EnvironmentSettings"},
      {0x9bc7, "SettingsUnused32"},
      {0xa410, "Token"},
      {0xa673, "TQV_E_UDW_ORIGINAL_ITEM_TYPE"},
      {0xc350, "DS_UNUSED_35"},
      {0xc3a1, "Owner"},
      {0xc4ca, "DS_OBJECT_OPIX"},
      {kivClassArray, "Array"},
      {kivClassDomElement, "DomElement"},
      {kivClassObject, "Object"},
      {kivClassString, "String"},
      {kivClassTagManager, "TagManager"},
      {kivClassOrderedSet, "OrderedSet"},
      {0x4011f, "DomWriter"},
      {0x40128, "UpdateProgress"},
      {0x40800, "GroupObject"},
      {0x409e8, "PathToCache"},
  };
  for (Pair const &p : pairs) {
    SCOPED_TRACE(p.name);
    char const *name = nameOf(p.tag);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, p.name);
  }
  // Each table ends at its last name.
  for (KivBuiltinTagTable const &t : gKivBuiltinTagTables) {
    // All 23 entries of the block at 0xe290 are null, so it has no last name to find.
    if (t.first != 0xe290) {
      EXPECT_NE(t.names[t.count - 1], nullptr);
    }
  }
}

TEST(TagTables, NumbersWithoutNames) {
  // Past a table's names, inside an unnamed block, and between blocks.
  for (int32_t tag : {0x58e, 0x80e7, 0x40129, 0x407ff, 0x409e9, 58000, 58022, 58999}) {
    SCOPED_TRACE(tag);
    // In decimal, 58000 and 58022 are the first and last entries of the unnamed block at 0xe290,
    // and 58999 is its end, 0xe677.
    EXPECT_NE(blockOf(tag), nullptr);
    EXPECT_EQ(nameOf(tag), nullptr);
  }
  // These sit right at the edges: 0x9c40 follows a block ending at 0x9c3f, and 0xa40f comes just
  // before the one at 0xa410.
  for (int32_t tag : {0x9c40, 0xa40f, 0xa7f8, 0xd6d8, 0xe28f, 0xe678, 0x3ffff, 0x40a00}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(blockOf(tag), nullptr);
  }
  KivBuiltinTagTable const &unnamed = gKivBuiltinTagTables[5];
  for (int32_t i = 0; i < unnamed.count; ++i) EXPECT_EQ(unnamed.names[i], nullptr);
}

TEST(TagTables, NamesAreDistinctAndBlocksApart) {
  std::set<std::string> names;
  size_t named = 0;
  for (int i = 0; i < kivBuiltinTagTableCount; ++i) {
    KivBuiltinTagTable const &t = gKivBuiltinTagTables[i];
    // The last entry's number must lie inside the block: 1422 entries from 0 end at 0x58d, well
    // below 0x80e7.
    EXPECT_LE(t.first + t.count - 1, t.last);
    if (i > 0) {
      EXPECT_GT(t.first, gKivBuiltinTagTables[i - 1].last);
    }
    for (int32_t k = 0; k < t.count; ++k) {
      if (!t.names[k]) continue;
      ++named;
      EXPECT_GT(std::strlen(t.names[k]), 0u);
      names.insert(t.names[k]);
    }
  }
  // The eight counts add up to 3795; less the 23 null entries of the unnamed block, 3772 remain,
  // so one more null entry anywhere fails here. The set having the same size shows that no name
  // occurs twice, even in different tables.
  EXPECT_EQ(named, 3772u);
  EXPECT_EQ(names.size(), 3772u);
}

TEST(TagTables, GeneratedSourceMatchesDataFiles) {
  std::string const source = KIV_SOURCE_DIR;
  std::string const out = testing::TempDir() + "kiv_tagtables_" + std::to_string(getpid()) + ".cpp";
  std::string const command =
      "python3 '" + source + "/tools/generators/tagtables.py' --out '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string const regenerated = readFile(out);
  // Removed before the checks, so a failing one leaves no file behind.
  std::remove(out.c_str());
  ASSERT_FALSE(regenerated.empty());
  // Compared inside EXPECT_TRUE so that a mismatch prints the message below rather than both whole
  // sources.
  EXPECT_TRUE(regenerated == readFile(source + "/src/xml/KivTagTables.gen.cpp"))
      << "src/xml/KivTagTables.gen.cpp is stale: run tools/generators/tagtables.py";
}

TEST(TagTables, GeneratorRefusesBrokenData) {
  std::string const source = KIV_SOURCE_DIR;
  std::string const dir = testing::TempDir() + "kiv_tagdata_" + std::to_string(getpid());
  struct Case {
    char const *what;
    char const *text;
  } const cases[] = {
      {"count differs", "first 0x10\nlast 0x20\ncount 3\nA\nB\n"},
      {"entries overrun the block", "first 0x10\nlast 0x11\ncount 3\nA\nB\nC\n"},
      {"name with a space", "first 0x10\nlast 0x20\ncount 1\nA B\n"},
      {"duplicate name", "first 0x10\nlast 0x20\ncount 2\nA\nA\n"},
      {"unterminated", "first 0x10\nlast 0x20\ncount 1\nA"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty directory; an output file left by an earlier run would
    // otherwise fail the check that none was written.
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(dir + "/t1.txt", std::ios::binary) << c.text;
    std::string const command = "python3 '" + source + "/tools/generators/tagtables.py' --tags '" +
                                dir + "' --out '" + dir + "/out.cpp' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::ifstream(dir + "/out.cpp").good());
  }
  // A null entry and two tables that keep apart are fine.
  std::ofstream(dir + "/t1.txt", std::ios::binary) << "first 0x10\nlast 0x20\ncount 3\nA\n\nC\n";
  // Starts at 0x21, right after the first table's last number 0x20: adjoining blocks do not
  // overlap.
  std::ofstream(dir + "/t2.txt", std::ios::binary) << "first 0x21\nlast 0x30\ncount 1\nD\n";
  std::string const command = "python3 '" + source + "/tools/generators/tagtables.py' --tags '" +
                              dir + "' --out '" + dir + "/out.cpp'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string const text = readFile(dir + "/out.cpp");
  // The first table's empty second line is the null entry, numbered 0x10 + 1.
  EXPECT_NE(text.find("nullptr,  // 0x11"), std::string::npos);
  EXPECT_NE(text.find("{0x21, 0x30, 1, kNames1}"), std::string::npos);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
