// Boxed integers, longs and byte arrays: values, parsers, ownership.
#include <KivByteArray.h>
#include <KivInteger.h>
#include <KivLong.h>
#include <KivMemory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/StringText.h"

// The parser skips leading blanks, takes one sign and stops at the first character that is not a
// digit. Larger values keep their low 32 bits as a signed number: 4294967297 is 2^32 + 1 and gives
// 1, while 4294967295 gives -1.
TEST(BoxedInteger, ValueOfText) {
  struct Case {
    char const *text;
    long value;
  } const cases[] = {
      {"123", 123},
      {"abc", 0},
      {"", 0},
      {"-5", -5},
      {"+7", 7},
      {" \t\n 42x", 42},
      {"4294967297", 1},
      {"4294967295", -1},
      {"12345678901234567890999", -350287150},  // only the first 20 characters
      {"--5", 0},
  };
  for (auto const &c : cases)
    EXPECT_EQ(KivInteger::valueOf(KivString(c.text)).intValue(), c.value) << c.text;
  EXPECT_EQ(KivInteger::valueOf(KivString()).intValue(), 0);
  // A null string still gives a real object that holds 0, not a null handle.
  EXPECT_NE(KivInteger::valueOf(KivString()).getRealObj(), nullptr);
}

// A digit must be below the radix, so "777" in radix 7 stops at once and gives 0. "100000000" in
// radix 16 is 2^32, whose low 32 bits are 0.
TEST(BoxedInteger, ValueOfRadix) {
  struct Case {
    char const *text;
    long radix;
    long value;
  } const cases[] = {
      {"-42", 10, -42},
      {"ff", 16, 255},
      {"-", 10, 0},
      {"12x", 10, 12},
      {"x12", 10, 0},
      {"", 10, 0},
      {"zz", 36, 35 * 36 + 35},
      {"-80000000", 16, INT32_MIN},
      {"7fffffff", 16, INT32_MAX},
      {"100000000", 16, 0},
      {"777", 7, 0},
  };
  for (auto const &c : cases)
    EXPECT_EQ(KivInteger::valueOf(KivString(c.text), c.radix).intValue(), c.value)
        << c.text << " radix " << c.radix;
}

TEST(BoxedInteger, ValueAndClass) {
  EXPECT_EQ(KivInteger::MIN_INT_VALUE(), -2147483648L);
  EXPECT_EQ(KivInteger::MAX_INT_VALUE(), 2147483647L);
  KivInteger i = KivInteger::valueOf(KivString("0"));
  // The low half is 0xFFFFFFFF, which reads as -1 when signed.
  i.set(0x1FFFFFFFFL);  // the low 32 bits
  EXPECT_EQ(i.intValue(), -1);
  i.set(-7);
  EXPECT_EQ(text(i.toString()), "-7");
  EXPECT_EQ(i.getClassID(), kivClassInteger);
  EXPECT_EQ(i.getKivClassID(), kivClassObject);
  // isOfType goes with getKivClassID, not with getClassID, so asking for the integer class gives
  // 0.
  EXPECT_EQ(i.isOfType(kivClassObject), 1);
  EXPECT_EQ(i.isOfType(kivClassInteger), 0);
  KivInteger same = KivInteger::valueOf(KivString("-7"));
  // equals answers 0 for an equal value and even for the object itself, so numbers have to be
  // compared through intValue.
  EXPECT_EQ(i.equals(same), 0);
  EXPECT_EQ(i.equals(i), 0);
  KivInteger fresh(i.createAnother());
  EXPECT_EQ(fresh.getClassID(), kivClassInteger);
  EXPECT_EQ(fresh.intValue(), 0);
  EXPECT_EQ(KivInteger().intValue(), 0);
}

// A minus sign after the first digits does not end the number but negates all of it, so "12-3"
// gives -123. 18446744073709551617 is 2^64 + 1 and wraps to 1.
TEST(BoxedLong, ValueOfText) {
  struct Case {
    char const *text;
    long long value;
  } const cases[] = {
      {"-9000000000", -9000000000LL},
      {"12-3", -123},
      {"42abc", 42},
      {"0x1F", 31},
      {"0XfF", 255},
      {"ff", 0},  // letters count only after 0x
      {"", 0},
      {"18446744073709551617", 1},  // wraps at 64 bits
      {"9223372036854775807", INT64_MAX},
  };
  for (auto const &c : cases)
    EXPECT_EQ(KivLong::valueOf(KivString(c.text)).longValue(), c.value) << c.text;
  EXPECT_EQ(KivLong::valueOf(KivString()).longValue(), 0);

  KivLong l = KivLong::valueOf(KivString("1"));
  l.set(-9000000000LL);
  EXPECT_EQ(text(l.toString()), "-9000000000");
  EXPECT_EQ(l.getClassID(), kivClassLong);
  EXPECT_EQ(l.equals(l), 0);
  EXPECT_EQ(KivLong(l.createAnother()).longValue(), 0);
}

TEST(BoxedByteArray, OwnsAndFreesItsBytes) {
  // Taken before the inner scope, so the difference at the end covers just what that scope
  // releases.
  unsigned long frees = KivMemory::getStatistic(4);
  {
    signed char *block = static_cast<signed char *>(kivAlloc(4));
    // The fourth byte is the terminator, which the string comparison below relies on.
    std::memcpy(block, "abc", 4);
    // The array takes over the block, so the test must not free it as well.
    KivByteArray bytes(block);
    KivByteArray copy(bytes);
    EXPECT_EQ(static_cast<signed char *>(copy), block);
    EXPECT_STREQ(static_cast<char *>(copy), "abc");
    EXPECT_EQ(static_cast<unsigned char *>(copy)[0], 'a');
    EXPECT_EQ(bytes.getClassID(), kivClassByteArray);
    EXPECT_EQ(bytes.equals(copy), 0);
    // The new array starts without bytes, so it adds one release at the end of the scope, not two.
    KivByteArray fresh(bytes.createAnother());
    EXPECT_EQ(static_cast<char *>(fresh), nullptr);
    EXPECT_EQ(KivMemory::getStatistic(4), frees);
  }
  // The bytes, the array and the fresh array.
  EXPECT_EQ(KivMemory::getStatistic(4) - frees, 3u);
  EXPECT_EQ(static_cast<char *>(KivByteArray()), nullptr);
}
