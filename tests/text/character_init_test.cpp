// KivCharacter's counted start and stop in the process tables.
#include <KivCharacter.h>
#include <gtest/gtest.h>

#include "core/KivGlobals.h"
#include "support/LogCapture.h"

namespace {

KivWord slot(long n) { return KivGlobalGet(KIV_SCOPE_PROCESS, n); }

// Checks a few characters whose answers come from different parts of the tables. It is called
// without process tables and again after the last destroy, so classification must not depend on
// the published slots.
void expectTellingRows() {
  EXPECT_EQ(KivCharacter::getType(0x41), 1);
  EXPECT_EQ(KivCharacter::toLowerCase(0x41), 0x61);
  EXPECT_EQ(KivCharacter::toUpperCase(0xFF), 0x178);
  EXPECT_EQ(KivCharacter::toUpperCase(0xB5), 0x39C);
  EXPECT_EQ(KivCharacter::toLowerCase(0x1E9E), 0xDF);
  EXPECT_EQ(KivCharacter::digit('z', 36), 35);
  EXPECT_EQ(KivCharacter::isWhitespace(0x0B), 1);
}

}  // namespace

// KivGlobalsInit is not called here, so there is no slot to count in: init reports invocation 0
// and destroy logs nothing.
TEST(CharacterStartup, WithoutProcessTablesNothingIsCounted) {
  LogCapture log;
  KivCharacter::init();
  EXPECT_TRUE(log.contains("Initializating KivCharacter, invocation #0, for current process"));
  expectTellingRows();
  KivCharacter::destroy();
  EXPECT_FALSE(log.contains("Destroying KivCharacter"));
}

TEST(CharacterStartup, FirstInitPublishesTablesLastDestroyClearsThem) {
  KivGlobalsInit();
  LogCapture log;

  KivCharacter::init();
  EXPECT_TRUE(log.contains("Initializating KivCharacter, invocation #1, for current process"));
  // Slot 1 holds a fixed mark, slot 2 the number of open starts, and slots 3 to 5 the addresses of
  // the three tables.
  EXPECT_EQ(slot(1), 0xFAB1C48Du);
  EXPECT_EQ(slot(2), 1u);
  EXPECT_NE(slot(3), 0u);
  EXPECT_NE(slot(4), 0u);
  EXPECT_NE(slot(5), 0u);
  KivWord tables[3] = {slot(3), slot(4), slot(5)};
  // The published X table is the one classification reads.
  auto const *x = reinterpret_cast<unsigned char const *>(tables[0]);
  auto const *y = reinterpret_cast<unsigned short const *>(tables[1]);
  auto const *a = reinterpret_cast<unsigned int const *>(tables[2]);
  // Walks the tables by hand for 0x41: 0x41 >> 6 is 1, which picks the block, and (0x41 >> 1) & 31
  // is 0, the pair within it. The + 1 selects the odd character of the pair, and the low five bits
  // of its word are the type, 1.
  EXPECT_EQ(a[y[x[0x41 >> 6] * 32 + ((0x41 >> 1) & 31)] + 1] & 31u, 1u);

  KivCharacter::init();
  EXPECT_TRUE(log.contains("invocation #2"));
  EXPECT_EQ(slot(2), 2u);
  EXPECT_EQ(slot(3), tables[0]);

  KivCharacter::destroy();
  // The first of two stops just lowers the count, and the tables stay published for the other
  // user.
  EXPECT_EQ(slot(2), 1u);
  EXPECT_FALSE(log.contains("Destroying KivCharacter"));
  EXPECT_EQ(slot(3), tables[0]);

  KivCharacter::destroy();
  EXPECT_EQ(log.count("Destroying KivCharacter"), 1);
  EXPECT_EQ(slot(1), 0xFAB1C48Du);  // the magic word stays
  EXPECT_EQ(slot(2), 0u);
  EXPECT_EQ(slot(3), 0u);
  EXPECT_EQ(slot(4), 0u);
  EXPECT_EQ(slot(5), 0u);
  expectTellingRows();

  // An unmatched destroy changes nothing.
  KivCharacter::destroy();
  EXPECT_EQ(slot(2), 0u);
  EXPECT_EQ(log.count("Destroying KivCharacter"), 1);

  // A later init builds again.
  KivCharacter::init();
  // The count is back at 0, so this start is number 1 again, the second such line in the log.
  EXPECT_EQ(log.count("invocation #1"), 2);
  EXPECT_EQ(slot(3), tables[0]);
  KivCharacter::destroy();
  EXPECT_EQ(slot(3), 0u);

  KivGlobalsDestroy();
}
