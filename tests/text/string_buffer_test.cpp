// String buffers: appends, inserts, edits, growth of the storage.
#include <KivString.h>
#include <KivStringBuffer.h>
#include <gtest/gtest.h>

#include <string>

#include "support/StringText.h"
#include "text/KivRStringBuffer.h"

namespace {

// Reads by length and not up to a terminator, so 0 units inside the buffer show up in the
// comparison.
std::u16string units(KivStringBuffer const &b) {
  std::u16string out;
  for (long i = 0; i < b.length(); ++i) out.push_back(static_cast<char16_t>(b.charAt(i)));
  return out;
}

// The cast is unchecked and the result is used at once, so call this only with a handle that holds
// a string buffer.
int64_t storage(KivStringBuffer const &b) {
  return static_cast<KivRStringBuffer *>(b.getRealKivObj())->storageUnits();
}

}  // namespace

TEST(StringBufferBuild, ConstructorsAndToString) {
  EXPECT_EQ(units(KivStringBuffer("abcdef", 2, 3)), u"cde");
  EXPECT_EQ(units(KivStringBuffer("abcdef")), u"abcdef");
  unsigned short w[] = {'x', 0x263A, 0};
  EXPECT_EQ(units(KivStringBuffer(w)), u"x\u263A");
  EXPECT_EQ(units(KivStringBuffer(w, 1, -1)), u"\u263A");
  for (KivStringBuffer b :
       {KivStringBuffer(""), KivStringBuffer(static_cast<char const *>(nullptr))}) {
    EXPECT_NE(b.getRealObj(), nullptr);
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.toString().getRealObj(), nullptr);  // an empty buffer gives the null object
  }
  KivStringBuffer one("a");
  KivString s = one.toString();
  EXPECT_EQ(units(s), u"a");
  one.append("bc");
  EXPECT_EQ(units(s), u"a");  // the string is a copy
  EXPECT_EQ(units(one.toString()), u"abc");

  // A default-constructed handle holds no buffer: charAt answers 0 instead of the 0xFFFF of a bad
  // index, and append gives back a null handle.
  KivStringBuffer none;
  EXPECT_EQ(none.length(), 0);
  EXPECT_EQ(none.charAt(0), 0);
  EXPECT_EQ(none.append("x").getRealObj(), nullptr);

  EXPECT_EQ(one.getClassID(), kivClassStringBuffer);
  EXPECT_EQ(one.getKivClassID(), kivClassObject);
  // Code cannot use isOfType to recognize a buffer: the object answers the plain object class, and
  // only getClassID names the string buffer class.
  EXPECT_EQ(one.isOfType(kivClassStringBuffer), 0);
  KivStringBuffer fresh(one.createAnother());
  EXPECT_NE(fresh.getRealObj(), nullptr);
  EXPECT_EQ(fresh.length(), 0);
}

TEST(StringBufferAppend, FormsAndChaining) {
  KivStringBuffer b("");
  KivStringBuffer same = b.append("ab").append(static_cast<unsigned short>('c'));
  EXPECT_TRUE(same == b);
  EXPECT_EQ(units(b), u"abc");
  b.append(static_cast<unsigned short>(0));  // the unit 0 appends nothing
  b.append(KivString());
  signed char bytes[] = {'x', 0, 'y', static_cast<signed char>(0xE9)};
  b.append(bytes, 1, 3);  // counted bytes keep NULs and widen
  // A count of -1 appends nothing for bytes; the 'x' is missing from the result. For 16-bit text
  // it means up to the terminator, as append(w, 2, -1) shows below.
  b.append(bytes, 0, -1);
  b.append(static_cast<signed char *>(nullptr), 0, 3);
  EXPECT_EQ(units(b), std::u16string(u"abc\0y\u00E9", 6));

  // Past 2^31 - 1 units: unchanged (and nothing read).
  b.append(bytes, 0, 0x7FFFFFFF);
  EXPECT_EQ(b.length(), 6);

  KivStringBuffer n("");
  // An int prints as its unsigned 32-bit value. A long is cut to its low 32 bits and printed
  // signed, so -1 and 0x100000005 give "-1" and "5", read together as "-15".
  n.append(static_cast<int>(-1));
  EXPECT_EQ(units(n), u"4294967295");
  KivStringBuffer l("");
  l.append(static_cast<long>(-1)).append(static_cast<long>(0x100000005LL));
  EXPECT_EQ(units(l), u"-15");
  KivStringBuffer c("");
  c.append('a');  // a char goes to append (int)
  EXPECT_EQ(units(c), u"97");
  unsigned short w[] = {'p', 'q', 'r', 0};
  c.append(w).append(w, 1, 1).append(w, 2, -1);
  EXPECT_EQ(units(c), u"97pqrqr");
}

TEST(StringBufferAppend, StorageDoubles) {
  KivStringBuffer b("");
  EXPECT_EQ(storage(b), 0);
  b.append("abc");
  // Growth by append takes twice the new length: 3 units give 6, and 6 units give 12. The sixth
  // unit already forces growth although the storage has 6 units.
  EXPECT_EQ(storage(b), 6);
  EXPECT_EQ(b.capacity(), 3);  // capacity reports the length
  b.append("de");
  EXPECT_EQ(storage(b), 6);
  b.append("f");
  EXPECT_EQ(storage(b), 12);
  EXPECT_EQ(units(b), u"abcdef");
}

TEST(StringBufferInsert, PositionsAndValues) {
  struct Case {
    long offset;
    char16_t const *want;
  } const cases[] = {{-3, u"XYabc"}, {0, u"XYabc"}, {1, u"aXYbc"}, {3, u"abcXY"}, {4, u"abc"}};
  // A negative offset counts as 0 and the length itself appends, but an offset past the length
  // leaves the buffer unchanged.
  for (auto const &c : cases) {
    KivStringBuffer b("abc");
    b.insert(c.offset, KivString("XY"));
    EXPECT_EQ(units(b), c.want) << c.offset;
    if (c.offset <= 3) {
      EXPECT_EQ(storage(b), b.length() + 1);  // exactly sized
    }
  }
  KivStringBuffer b("");
  // An int goes in as a single digit, 0 or 1, and not as its number: 2 gives "0". The long
  // overload writes decimal text.
  b.insert(0, static_cast<int>(2));
  EXPECT_EQ(units(b), u"0");
  b.insert(0, static_cast<int>(1));
  EXPECT_EQ(units(b), u"10");
  b.insert(2, static_cast<long>(-42));
  b.insert(1, static_cast<unsigned short>('c'));
  unsigned short w[] = {'w', 0};
  b.insert(0, w);
  b.insert(0, KivString(""));
  b.insert(0, KivString());
  EXPECT_EQ(units(b), u"w1c0-42");
}

TEST(StringBufferEdit, LengthCharsReverse) {
  KivStringBuffer b("abcd");
  b.setLength(2);
  EXPECT_EQ(units(b), u"ab");
  // Units regained by lengthening are 0, not the old "cd".
  b.setLength(4);
  EXPECT_EQ(units(b), std::u16string(u"ab\0\0", 4));
  EXPECT_EQ(storage(b), 5);
  b.setLength(0);
  EXPECT_EQ(b.length(), 0);
  EXPECT_EQ(storage(b), 0);

  KivStringBuffer c("abcd");
  // Writing at the length appends one unit. The length is then 5, so index 6 leaves a gap and is
  // ignored, like -1.
  c.setCharAt(4, 'x');
  EXPECT_EQ(units(c), u"abcdx");
  c.setCharAt(6, 'y');
  c.setCharAt(-1, 'y');
  c.setCharAt(0, 'A');
  EXPECT_EQ(units(c), u"Abcdx");
  EXPECT_EQ(c.charAt(-1), 0xFFFF);
  EXPECT_EQ(c.charAt(5), 0xFFFF);

  KivStringBuffer d("abcd");
  unsigned short dst[6] = {9, 9, 9, 9, 9, 9};
  // The end is clamped to 4, so three units are copied. The 9 left in dst[3] shows that no
  // terminator is written.
  d.getChars(1, 100, dst, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(dst), 4), std::u16string(u"bcd\x09", 4));
  // A negative begin is clamped to 0 here, whereas getChars of KivString then copies nothing.
  d.getChars(-5, 1, dst, 5);
  EXPECT_EQ(dst[5], 'a');
  d.getChars(4, 6, dst, 0);  // begins at the length: nothing
  d.getChars(2, 2, dst, 0);
  EXPECT_EQ(dst[0], 'b');

  EXPECT_EQ(units(d.reverse()), u"dcba");
  KivStringBuffer e("");
  e.reverse();
  EXPECT_EQ(e.length(), 0);
  // A buffer starting with a 0 unit gives an empty string, not the null object.
  KivStringBuffer z("");
  z.setLength(3);
  KivString zs = z.toString();
  EXPECT_NE(zs.getRealObj(), nullptr);
  EXPECT_EQ(zs.length(), 0);
}

TEST(StringBufferEdit, EnsureCapacityKeepsTheText) {
  KivStringBuffer empty("");
  empty.ensureCapacity(10);
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(storage(empty), 10);
  empty.append("abc");  // fits without growing
  EXPECT_EQ(storage(empty), 10);
  EXPECT_EQ(units(empty.toString()), u"abc");

  KivStringBuffer five("abcde");
  int64_t before = storage(five);
  five.ensureCapacity(3);
  EXPECT_EQ(storage(five), before);
  // The storage can end up larger than asked for: 7 gives 12, while 40 gives exactly 40.
  five.ensureCapacity(7);
  EXPECT_EQ(five.length(), 5);
  EXPECT_EQ(storage(five), 12);
  EXPECT_EQ(units(five), u"abcde");
  five.ensureCapacity(40);
  EXPECT_EQ(storage(five), 40);
  EXPECT_EQ(units(five), u"abcde");
}
