// The process dictionary seeded with the built-in tables, as start-up
// leaves it.
#include <KivCharacter.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <KivTagNameSpace.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/KivGlobals.h"
#include "support/StringText.h"
#include "support/TagDictionaryTest.h"
#include "text/KivRCharacter.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

namespace {

using Dictionary = TagDictionaryTest;

// One data file: its block and its names (empty for a null entry).
struct DataTable {
  // The name at index k belongs to tag first + k, so an empty entry has to keep its place.
  long first = 0, last = 0, count = 0;
  std::vector<std::string> names;
};

std::vector<DataTable> readDataFiles() {
  std::string const dir = std::string(KIV_SOURCE_DIR) + "/src/xml/tags";
  std::vector<std::string> files;
  std::error_code error;
  // With the error code passed, a directory that can't be opened gives no entries instead of
  // throwing; the caller's check on the number of tables then fails.
  for (auto const &e : std::filesystem::directory_iterator(dir, error)) {
    std::string const n = e.path().filename().string();
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) files.push_back(dir + "/" + n);
  }
  // Directory order is unspecified, and the test matches its expected counts to the tables by
  // position.
  std::sort(files.begin(), files.end());
  std::vector<DataTable> tables;
  for (std::string const &f : files) {
    std::ifstream in(f);
    DataTable t;
    std::string key, line;
    in >> key >> std::hex >> t.first >> key >> t.last >> key >> std::dec >> t.count;
    // Consumes the rest of the header line that >> leaves behind. Without it the first name would
    // read as empty and every later one would move up by one tag.
    std::getline(in, line);
    // The size is tested first, so no line past the count is read. A file that is too short leaves
    // fewer names than count, which the test asserts on.
    while (static_cast<long>(t.names.size()) < t.count && std::getline(in, line))
      t.names.push_back(line);
    tables.push_back(t);
  }
  return tables;
}

TEST_F(Dictionary, EveryTableNameRoundTrips) {
  std::vector<DataTable> tables = readDataFiles();
  ASSERT_EQ(tables.size(), 8u);
  // These add up to 3795. The total of 3772 expected below leaves 23 entries without a name.
  long const counts[] = {1422, 493, 80, 612, 379, 23, 297, 489};
  long total = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    DataTable const &t = tables[i];
    EXPECT_EQ(t.count, counts[i]);
    ASSERT_EQ(static_cast<long>(t.names.size()), t.count);
    for (long k = 0; k < t.count; ++k) {
      long const tag = t.first + k;
      std::string const &name = t.names[k];
      if (name.empty()) {
        EXPECT_EQ(KivProcess::tagToName(tag).getRealObj(), nullptr) << std::hex << tag;
        continue;
      }
      ++total;
      // The process look-up answers null for tag 0 even where the table has a name, so only the
      // direction from name to number is checked for it.
      if (tag != 0) {
        EXPECT_EQ(text(KivProcess::tagToName(tag)), name) << std::hex << tag;
      }
      EXPECT_EQ(KivNameToTag(name.c_str()), tag) << name;
      EXPECT_EQ(KivNameToTag(KivString(name.c_str())), tag) << name;
    }
  }
  EXPECT_EQ(total, 3772);
  // Nothing was added by the look-ups.
  EXPECT_EQ(KivNameToTag("A name in no table"), 0x409e9);
}

TEST_F(Dictionary, KnownNumbers) {
  struct Pair {
    long tag;
    char const *name;
  } const known[] = {
      {0x58d, "ContactsABRecordId"},
      {0x80e8, "UserFullName"},
      {0x82d4, "DisableHTMLView"},
      {0x9b78, "EnvironmentSettings"},
      {0x9bc7, "SettingsUnused32"},
      {0xa410, "Token"},
      {0xa673, "TQV_E_UDW_ORIGINAL_ITEM_TYPE"},
      {0xc350, "DS_UNUSED_35"},
      {0xc4ca, "DS_OBJECT_OPIX"},
      {kivClassArray, "Array"},
      {0x40128, "UpdateProgress"},
      {0x40800, "GroupObject"},
      {0x409e8, "PathToCache"},
      {0x30, "Subscribe"},
      {0x4e, "Date"},
      {0x1a2, "RelationshipThread"},
      {kivClassDomElement, "DomElement"},
  };
  for (Pair const &p : known) {
    EXPECT_EQ(text(KivProcess::tagToName(p.tag)), p.name);
    EXPECT_EQ(KivNameToTag(p.name), p.tag) << p.name;
  }
}

TEST_F(Dictionary, NumbersWithoutNames) {
  // Mostly numbers at the edges of blocks: 0x58e follows ContactsABRecordId at 0x58d, 0x40129
  // follows UpdateProgress at 0x40128, and 0x407ff lies just below GroupObject at 0x40800.
  for (long tag : {0x58eL, 0x40129L, 0x9c40L, 58000L, 58999L, 0x407ffL})
    EXPECT_EQ(KivProcess::tagToName(tag).getRealObj(), nullptr) << std::hex << tag;
  EXPECT_EQ(KivProcess::tagToName(0).getRealObj(), nullptr);
  // Asked directly, the manager does name tag 0; the null above comes from the process-level call.
  EXPECT_EQ(text(KivProcess::getTagManager().tagToName(0)), "NullTerminator");
  // The cast picks the character pointer overload, as KivNameToTag also takes a KivString.
  EXPECT_EQ(KivNameToTag(static_cast<char const *>(nullptr)), 0);
  EXPECT_EQ(KivProcess::nameToTag(KivString()), 0);
}

TEST_F(Dictionary, NewNamesAfterTheLastTable) {
  // Fills the 23 numbers left up to 0x409ff, so that the next new name has to cross into 0x40a00.
  // Asking for that name twice must give the same number.
  for (long expected = 0x409e9; expected <= 0x409ff; ++expected) {
    std::string name = "dynamic" + std::to_string(expected);
    EXPECT_EQ(KivProcess::nameToTag(KivString(name.c_str())), expected);
  }
  EXPECT_EQ(KivNameToTag("the next block"), 0x40a00);
  EXPECT_EQ(KivNameToTag("the next block"), 0x40a00);
  EXPECT_EQ(text(KivProcess::tagToName(0x40a00)), "the next block");
  EXPECT_NE(KivNameToTag("abc"), KivNameToTag("ABC"));
  // The manager's own look-up never adds.
  EXPECT_EQ(KivProcess::getTagManager().nameToTag(KivString("unseen")), 0);
  // The new names above took 0x40a00 to 0x40a02, so 0x40a03 is the number "unseen" would have
  // received had the manager added it.
  EXPECT_EQ(KivProcess::tagToName(0x40a03).getRealObj(), nullptr);
}

TEST_F(Dictionary, TablesLoadOnce) {
  // The same tables again overlap their own blocks.
  EXPECT_EQ(kivTagTablesLoad(), 0);
  EXPECT_EQ(KivNameToTag("Array"), 0x40000);
}

TEST_F(Dictionary, ProcessNameSpaces) {
  long const array = KivNameToTag("Array");
  KivTagNameSpace ns = KivProcess::setNameSpace(KivString("mine"), KivString("urn:mine"));
  ASSERT_NE(ns.getRealObj(), nullptr);
  // The same text gets its own number while the other name space is current, and that number still
  // maps back to "Array". The second setNameSpace call must bring the first number back.
  long const mine = KivNameToTag("Array");
  EXPECT_NE(mine, array);
  EXPECT_EQ(text(KivProcess::tagToName(mine)), "Array");
  KivProcess::setNameSpace(KivString(""), KivString(""));
  EXPECT_EQ(KivNameToTag("Array"), array);
}

TEST_F(Dictionary, CharacterClassIDIsItsNameTag) {
  // This look-up comes first and adds the name. Both static class IDs and the instance must then
  // answer that same number instead of adding another.
  long const id = KivNameToTag("KivCharacter");
  EXPECT_GE(id, 0x409e9);  // in no table: a dynamic number
  EXPECT_EQ(KivRCharacter::getStaticClassID(), id);
  EXPECT_EQ(KivCharacter::getStaticClassID(), id);
  KivRCharacter c;
  EXPECT_EQ(c.getClassID(), id);
}

TEST_F(Dictionary, FactoryCreatesByName) {
  // Registered by class number but created below by name, so the name has to resolve to this
  // number through the dictionary. The 4 passed at creation is read back as the service.
  KivFactory::registerInternalClass(kivClassObject, new KivObject(), new KivRObject());
  KivObject o = KivFactory::getObjectStatic(KivString("Object"), 0, 4L);
  ASSERT_NE(o.getRealObj(), nullptr);
  EXPECT_EQ(o.getService(), 4);
  EXPECT_EQ(KivFactory::getObjectStatic(KivString("NoSuchClass"), 0).getRealObj(), nullptr);
}

// A plain TEST, so the fixture's set-up does not run: only the globals are brought up here, and
// they are destroyed at the end. "Array", which is 0x40000 in the seeded dictionary, then answers
// 0, and the manager itself is empty.
TEST(DictionaryWithoutFactory, AnswersNothing) {
  KivGlobalsInit();
  EXPECT_EQ(KivNameToTag("Array"), 0);
  EXPECT_EQ(KivProcess::tagToName(0x40000).getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::getTagManager().getRealObj(), nullptr);
  KivGlobalsDestroy();
}

}  // namespace
