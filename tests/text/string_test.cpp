// Strings: construction, the null object versus the empty string, searching,
// comparing, hashing, transformations and the text of values.
#include <KivByteArray.h>
#include <KivMemory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/KivObjectInternals.h"
#include "support/StringText.h"
#include "text/KivRString.h"

namespace {

// Builds by count, so the vector needs no terminator and later 0 units are kept. A text whose
// first unit is 0 gives an empty string.
KivString wide(std::u16string const &text) {
  std::vector<unsigned short> buf(text.begin(), text.end());
  return KivString(buf.data(), 0, static_cast<long>(buf.size()));
}

// Length 0 cannot tell the null object from an empty string; only the missing object behind the
// handle does.
bool isNull(KivString const &s) { return s.getRealObj() == nullptr; }

}  // namespace

TEST(StringNull, NullObjectAndEmptyStrings) {
  KivString none;
  EXPECT_TRUE(isNull(none));
  EXPECT_EQ(none.length(), 0);
  // The null object answers 0 for any index tried here, while an empty string answers 0xFFFF, the
  // result for an index out of range.
  EXPECT_EQ(none.charAt(0), 0);
  EXPECT_EQ(none.hashCode(), 0);
  EXPECT_TRUE(isNull(none.substring(0)));

  KivString empty("");
  // A null text pointer makes an empty string, not the null object.
  KivString fromNull(static_cast<char *>(nullptr));
  unsigned short zero[] = {0, 'x'};
  for (KivString const *s : {&empty, &fromNull}) {
    EXPECT_FALSE(isNull(*s));
    EXPECT_EQ(s->length(), 0);
    EXPECT_EQ(s->hashCode(), 0);
    EXPECT_EQ(s->charAt(0), 0xFFFF);
  }
  EXPECT_EQ(KivString("abc", 0, 0).length(), 0);
  EXPECT_FALSE(isNull(KivString("abc", 0, 0)));
  EXPECT_EQ(KivString(zero).length(), 0);
  EXPECT_EQ(KivString(zero, 0, 2).length(), 0);  // the first unit is 0

  KivString abc("abc");
  EXPECT_EQ(abc.charAt(-1), 0xFFFF);
  EXPECT_EQ(abc.charAt(3), 0xFFFF);
  EXPECT_EQ(abc.charAt(2), 'c');

  // The factory's default instance reads as the empty string.
  KivObject proto = KivRString().createAnother();
  KivString def(proto);
  EXPECT_FALSE(isNull(def));
  EXPECT_EQ(def.length(), 0);
  EXPECT_EQ(def.compareTo(KivString("")), 0);
  EXPECT_EQ(def.indexOf('a'), -1);
  EXPECT_TRUE(def.equals(KivString("")));
  EXPECT_EQ(units(def.concat("ab")), u"ab");
}

TEST(StringConstruction, RangesAndWidening) {
  EXPECT_EQ(units(KivString("abcdef", 2, 3)), u"cde");
  EXPECT_EQ(units(KivString("abcdef", 2, -1)), u"cdef");
  EXPECT_EQ(units(KivString("abcdef", -4, -1)), u"abcdef");  // offset clamped before counting
  // Clamping the offset does not shorten the count: -4 with 2 units still gives two units, "ab".
  EXPECT_EQ(units(KivString("abcdef", -4, 2)), u"ab");
  unsigned short w[] = {'x', 0x263A, 'y', 0};
  EXPECT_EQ(units(KivString(w)), u"x\u263Ay");
  EXPECT_EQ(units(KivString(w, 1, -1)), u"\u263Ay");
  EXPECT_EQ(units(KivString(w, 1, 1)), u"\u263A");

  signed char high[] = {static_cast<signed char>(0xE9), static_cast<signed char>(0xFF), 0};
  KivString h(high);
  // Bytes widen as unsigned values, so 0xE9 becomes 0x00E9 and not 0xFFE9.
  EXPECT_EQ(h.charAt(0), 0x00E9);
  EXPECT_EQ(h.charAt(1), 0x00FF);
  // A length past the 32-bit field gives the null object, without reading.
  EXPECT_TRUE(isNull(KivString("abc", 0, 0x80000000L)));
  EXPECT_TRUE(isNull(KivString(w, 0, 0x100000000L)));
  // Counted 8-bit text keeps NUL bytes.
  EXPECT_EQ(units(KivString("a\0b", 0, 3)), std::u16string(u"a\0b", 3));
}

TEST(StringConstruction, OneBlockPerStringAndFreedByLastRelease) {
  // The counters run on across tests, so only their change from here is compared. An extra
  // allocation between the readings would break the exact count of 1 below.
  unsigned long allocs = KivMemory::getStatistic(3), frees = KivMemory::getStatistic(4);
  {
    KivString s("some text");
    EXPECT_EQ(KivMemory::getStatistic(3) - allocs, 1u);
    KivString t(s);
    KivObject o(s);
    EXPECT_EQ(KivMemory::getStatistic(3) - allocs, 1u);
    // The three handles s, t and o hold one object, so its count is 3 while the number of
    // allocated blocks stays at 1.
    EXPECT_EQ(KivObjectInternals::count(s.getRealKivObj()), 3);
    // Results equal to the input share the object.
    EXPECT_TRUE(s.toString() == s);
    EXPECT_TRUE(s.substring(0) == s);
    EXPECT_TRUE(s.substring(0, s.length()) == s);
    EXPECT_TRUE(s.trim() == s);
    EXPECT_TRUE(s.concat(KivString()) == s);
    EXPECT_TRUE(s.concat("") == s);
    EXPECT_TRUE((s + KivString("")) == s);
  }
  // The handles have gone out of scope by now, so each block taken since the first reading must
  // have been given back.
  EXPECT_EQ(KivMemory::getStatistic(4) - frees, KivMemory::getStatistic(3) - allocs);
}

TEST(StringCompare, CompareToForms) {
  KivString abc("abc");
  EXPECT_EQ(abc.compareTo(KivString()), -1);
  EXPECT_EQ(abc.compareTo("abc"), 0);
  EXPECT_LT(abc.compareTo("abd"), 0);
  // The result is the difference of the first units that differ, with the end of a string read as
  // 0: 'c' - 0 here, and 0 - 'd' against "abcd".
  EXPECT_EQ(abc.compareTo("ab"), 'c');
  EXPECT_EQ(abc.compareTo("abcd"), -'d');
  EXPECT_EQ(KivString("").compareTo("a"), -'a');
  EXPECT_EQ(KivString("").compareTo(""), 0);
  // A 0 unit ends the comparison.
  EXPECT_EQ(KivString("ab\0x", 0, 4).compareTo(KivString("ab\0y", 0, 4)), 0);

  KivRString *r = kivStringUnwrap(abc);
  ASSERT_NE(r, nullptr);
  // This overload on the object itself answers -1, 0 or 1 in these cases, not a unit difference. A
  // null pointer ranks like empty text: below "abc" and equal to the empty string.
  EXPECT_EQ(r->compareTo(static_cast<signed char *>(nullptr)), 1);
  EXPECT_EQ(r->compareTo((signed char *)""), 1);
  EXPECT_EQ(r->compareTo((signed char *)"abc"), 0);
  EXPECT_EQ(r->compareTo((signed char *)"abd"), -1);
  KivString empty("");
  EXPECT_EQ(kivStringUnwrap(empty)->compareTo((signed char *)""), 0);
  EXPECT_EQ(kivStringUnwrap(empty)->compareTo(static_cast<signed char *>(nullptr)), 0);

  // Bytes compare sign-extended: the string of the byte 0xFF is greater.
  signed char ff[] = {static_cast<signed char>(0xFF), 0};
  KivString s(ff);
  // The string holds 0x00FF, which is 255, while the raw byte reads as -1, so a string does not
  // equal the bytes it was made from once they pass 0x7F.
  EXPECT_GT(kivStringUnwrap(s)->compareTo(ff), 0);
  KivByteArray bytes = s.getBytes();
  signed char *back = bytes;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(back[0]), 0xFF);
  EXPECT_EQ(back[1], 0);

  // compareTo (KivRString) orders by length when either is empty.
  KivString b("b");
  EXPECT_EQ(kivStringUnwrap(empty)->compareTo(*kivStringUnwrap(b)), -1);
  EXPECT_EQ(kivStringUnwrap(b)->compareTo(*kivStringUnwrap(empty)), 1);
  EXPECT_EQ(kivStringUnwrap(b)->compareTo(*kivStringUnwrap(abc)), 1);
}

// A class built on the string class, answering a class ID of its choice.
class DerivedString : public KivRString {
 public:
  // The base is default-constructed, so the text is empty whatever the ID. That is why the object
  // with the string's class ID equals "" but not "abc".
  explicit DerivedString(long id) : id_(id) {}
  long getKivClassID() override { return id_; }

 private:
  long id_;
};

TEST(StringCompare, EqualsAndIgnoringCase) {
  KivString abc("abc");
  EXPECT_TRUE(abc.equals(KivString("abc")));
  EXPECT_FALSE(abc.equals(KivString("abd")));
  EXPECT_FALSE(abc.equals(KivString("ab")));
  EXPECT_FALSE(abc.equals(KivString()));
  EXPECT_TRUE(abc.equals(abc));
  KivObject asObject(KivString("abc"));
  EXPECT_TRUE(abc.equals(asObject));
  // Equality works in both directions through a plain KivObject handle, so the text is compared
  // and not just the identity of the objects.
  EXPECT_TRUE(asObject.equals(abc));
  // An object of another class is never equal.
  KivObject other(new KivRObject());
  EXPECT_FALSE(abc.equals(other));
  // A derived string compares by its text when it answers the string's class
  // ID, and is never equal otherwise.
  KivObject derived(new DerivedString(kivClassString));
  KivObject foreign(new DerivedString(kivClassStringBuffer));
  EXPECT_TRUE(KivString("").equals(derived));
  EXPECT_FALSE(abc.equals(derived));
  EXPECT_FALSE(KivString("").equals(foreign));
  EXPECT_TRUE(KivString("").equals(KivString("")));
  // Unlike equals just above, equalsIgnoreCase says no to two empty strings; the two are not
  // interchangeable for empty input.
  EXPECT_FALSE(KivString("").equalsIgnoreCase(KivString("")));

  EXPECT_TRUE(KivString("HeLLo").equalsIgnoreCase("hello"));
  EXPECT_FALSE(KivString("Hello").equalsIgnoreCase("hellp"));
  EXPECT_FALSE(KivString("Hello").equalsIgnoreCase("hell"));
  EXPECT_FALSE(KivString("Hello").equalsIgnoreCase(KivString()));
  // Case is ignored beyond ASCII too: U+00E9 matches U+00C9.
  EXPECT_TRUE(wide(u"\u00E9t\u00E9").equalsIgnoreCase(wide(u"\u00C9T\u00C9")));

  KivString text("Hello World");
  EXPECT_TRUE(text.regionMatches(6, "World", 0, 5));
  EXPECT_FALSE(text.regionMatches(6, "world", 0, 5));
  // The leading 1 selects the form that ignores case; the other arguments keep their order of own
  // offset, other text, its offset and the count.
  EXPECT_TRUE(text.regionMatches(1, 6, "wORLD", 0, 5));
  EXPECT_FALSE(text.regionMatches(1, 6, "wORLD", 0, 0));  // an empty region never matches
  // "Hello World" has 11 units and 7 + 5 is 12. The region is refused as a whole, not shortened to
  // fit.
  EXPECT_FALSE(text.regionMatches(7, "World", 0, 5));     // runs past this string
  EXPECT_FALSE(text.regionMatches(6, "World", 1, 5));     // runs past the other
  EXPECT_FALSE(text.regionMatches(-1, "World", 0, 5));
}

TEST(StringSearch, IndexOfAndLastIndexOf) {
  KivString s("abcabc");
  EXPECT_EQ(s.indexOf('b'), 1);
  EXPECT_EQ(s.indexOf('b', 2), 4);
  // A negative start searches from 0, and a start at the length finds nothing.
  EXPECT_EQ(s.indexOf('b', -5), 1);
  EXPECT_EQ(s.indexOf('b', 6), -1);
  EXPECT_EQ(s.indexOf('x'), -1);
  EXPECT_EQ(s.lastIndexOf('b'), 4);
  // The second argument is the highest index at which a match may begin. From 3 the 'b' at 4 is
  // out of reach, so the one at 1 is found; -1 leaves no index to try.
  EXPECT_EQ(s.lastIndexOf('b', 3), 1);
  EXPECT_EQ(s.lastIndexOf('b', 1000), 4);
  EXPECT_EQ(s.lastIndexOf('b', -1), -1);

  EXPECT_EQ(s.indexOf("bc"), 1);
  EXPECT_EQ(s.indexOf("bc", 2), 4);
  EXPECT_EQ(s.indexOf("bc", -3), 1);
  EXPECT_EQ(s.indexOf("bcd"), -1);
  EXPECT_EQ(s.indexOf("abcabcx"), -1);
  EXPECT_EQ(s.indexOf(KivString()), -1);
  EXPECT_EQ(s.lastIndexOf("bc"), 4);
  // The limit applies to the first unit of the match, not its last: "bc" at 4 lies beyond 3.
  // Likewise "ca" begins at 2, so a limit of 0 finds nothing.
  EXPECT_EQ(s.lastIndexOf("bc", 3), 1);
  EXPECT_EQ(s.lastIndexOf("abc", 100), 3);
  EXPECT_EQ(s.lastIndexOf("ca", 0), -1);
  EXPECT_EQ(s.lastIndexOf("abcabcabc"), -1);  // longer than this string
  EXPECT_EQ(s.lastIndexOf(KivString()), -1);

  // With an empty argument.
  KivString empty("");
  // indexOf never finds empty text here, but lastIndexOf answers the position it starts from,
  // clamped to the length of 6. startsWith and endsWith refuse empty text, unlike the usual
  // convention.
  EXPECT_EQ(s.indexOf(empty), -1);
  EXPECT_EQ(s.lastIndexOf(empty), 6);
  EXPECT_EQ(s.lastIndexOf(empty, 2), 2);
  EXPECT_FALSE(s.startsWith(empty));
  EXPECT_FALSE(s.endsWith(empty));

  EXPECT_TRUE(s.startsWith("abc"));
  EXPECT_TRUE(s.startsWith("ca", 2));
  // A negative offset fails here and is not clamped to 0 as in indexOf.
  EXPECT_FALSE(s.startsWith("ca", -1));
  EXPECT_FALSE(s.startsWith("abcabcd"));
  EXPECT_TRUE(s.endsWith("cabc"));
  EXPECT_FALSE(s.endsWith("ab"));
  EXPECT_FALSE(s.endsWith("xabcabc"));
}

TEST(StringHash, SamplingRule) {
  // Up to 15 units, each step multiplies by 37 and adds the unit: "abc" gives 97 * 37 + 98 = 3687,
  // then 3687 * 37 + 99 = 136518. From 16 units on, the factor is 39 and only every (length / 8)th
  // unit is read, so 16 letters contribute a, c, e and so on to o. The sum wraps to a signed
  // 32-bit value.
  struct Case {
    char const *text;
    long hash;
  } const cases[] = {
      {"a", 97},
      {"abc", 136518},
      {"abcdefghijklmno", -246183400},
      {"abcdefghijklmnop", -1760298840},
      {"Hello, world! 123456", 549074980},
  };
  for (auto const &c : cases) EXPECT_EQ(KivString(c.text).hashCode(), c.hash) << c.text;

  // Long strings read at most twelve units: changing an unsampled unit
  // keeps the hash, changing a sampled one changes it.
  std::string text(100, 'q');
  long base = KivString(text.c_str()).hashCode();
  std::string t1 = text;
  // The step is 100 / 8 = 12, so unit 13 is not read and unit 12 is.
  t1[13] = 'z';  // skip 12: units 0, 12, 24, ...
  EXPECT_EQ(KivString(t1.c_str()).hashCode(), base);
  t1[12] = 'z';
  EXPECT_NE(KivString(t1.c_str()).hashCode(), base);
}

TEST(StringNew, SubstringReplaceConcatTrim) {
  KivString s("abcdef");
  // A reversed range, an end past the length and a negative begin are not clamped but give the
  // null object. An empty range inside the string, such as 3 to 3, gives an empty string.
  EXPECT_TRUE(isNull(s.substring(2, 1)));
  EXPECT_TRUE(isNull(s.substring(0, 7)));
  EXPECT_TRUE(isNull(s.substring(-1, 2)));
  KivString e = s.substring(3, 3);
  EXPECT_FALSE(isNull(e));
  EXPECT_EQ(e.length(), 0);
  EXPECT_EQ(units(s.substring(2, 4)), u"cd");
  // An end of -1 means the length, so it is not treated as a reversed range.
  EXPECT_EQ(units(s.substring(2, -1)), u"cdef");
  EXPECT_EQ(units(s.substring(4)), u"ef");

  KivString abc("abc");
  // The == operator compares the objects behind the handles, so these lines check that replacing
  // nothing makes no new string.
  EXPECT_TRUE(abc.replace('a', 'a') == abc);
  EXPECT_TRUE(abc.replace('x', 'y') == abc);
  EXPECT_EQ(units(abc.replace('b', 'x')), u"axc");
  EXPECT_EQ(units(KivString("abab").replace('b', 'c')), u"acac");

  EXPECT_EQ(units(abc.concat("de")), u"abcde");
  EXPECT_EQ(units(abc + KivString("!")), u"abc!");
  EXPECT_EQ(units(KivString("").concat("x")), u"x");

  EXPECT_EQ(units(KivString("  a b \t").trim()), u"a b");
  KivString blank = KivString(" \t\r\n ").trim();
  EXPECT_FALSE(isNull(blank));
  EXPECT_EQ(blank.length(), 0);
  // Trimming removes control characters as well as blanks: 1 and 0x1F both go, and only "x" is
  // left.
  signed char ctl[] = {1, 'x', 0x1F, 0};
  EXPECT_EQ(units(KivString(ctl).trim()), u"x");
}

TEST(StringNew, CaseMapping) {
  // Upper case can be longer than its source: the sharp s becomes "SS", so 6 units grow to 7. Take
  // the length from the result, never from the input.
  KivString up = wide(u"stra\u00DFe").toUpperCase();
  EXPECT_EQ(units(up), u"STRASSE");
  EXPECT_EQ(up.length(), 7);
  EXPECT_EQ(units(KivString("MiXeD 1").toLowerCase()), u"mixed 1");
  EXPECT_EQ(units(KivString("MiXeD 1").toLowerCase(KivString("ignored"))), u"mixed 1");
  // Full Unicode lowering of U+0130 gives two units, but here it gives one, so the result has 2
  // units and not 3.
  EXPECT_EQ(units(wide(u"\u0130X").toLowerCase()).size(), 2u);  // the length stays
  // The result can leave the 8-bit range even when the source lies within it.
  EXPECT_EQ(units(wide(u"\u00B5").toUpperCase()), u"\u039C");
  EXPECT_EQ(units(KivString("abc").toUpperCase(KivString())), u"ABC");
}

TEST(StringCopy, GetCharsGetBytesToCharArray) {
  KivString s("hello");
  unsigned short dst[8];
  // The marker value shows which units were written: 1 to 4 of "hello" land in dst[2] to dst[5],
  // and the neighbours on both sides must keep it.
  std::fill(std::begin(dst), std::end(dst), 0x7777);
  s.getChars(1, 100, dst, 2);  // the end is clamped to the length
  EXPECT_EQ(dst[1], 0x7777);
  EXPECT_EQ(dst[2], 'e');
  EXPECT_EQ(dst[5], 'o');
  EXPECT_EQ(dst[6], 0x7777);
  std::fill(std::begin(dst), std::end(dst), 0x7777);
  // A negative begin and an empty range both copy nothing.
  s.getChars(-1, 3, dst, 0);
  s.getChars(3, 3, dst, 0);
  EXPECT_EQ(dst[0], 0x7777);

  // getBytes into a buffer of 'z': the whole buffer afterwards.
  struct Bytes {
    char const *source;
    // A negative begin writes only the 0, like an empty range. For 3 to 9 at 1, 'l' and 'o' go to
    // out[1] and out[2], and the 0 that marks the end of the text goes to out[3].
    long begin, end, dstBegin;
    // Expected values holding a 0 need the explicit length of 10, since building from a plain
    // literal would stop at that 0.
    std::string after;
  } const byteCases[] = {
      // An empty range writes its 0 at dst[dstBegin].
      {"hello", 0, 0, 5, std::string("zzzzz\0zzzz", 10)},
      {"hello", -2, 3, 4, std::string("zzzz\0zzzzz", 10)},
      {"hello", 3, 1, 0, "zzzzzzzzzz"},                    // begin above end writes nothing
      {"hello", 1, 3, 2, "zzelzzzzzz"},                    // a full copy writes no terminator
      {"hello", 3, 9, 1, std::string("zlo\0zzzzzz", 10)},  // past the end: a 0 and stop
      {"", 0, 2, 3, std::string("zzz\0zzzzzz", 10)},
  };
  for (Bytes const &c : byteCases) {
    signed char out[10];
    std::memset(out, 'z', sizeof out);
    KivString(c.source).getBytes(c.begin, c.end, out, c.dstBegin);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), sizeof out), c.after)
        << '"' << c.source << "\" [" << c.begin << ", " << c.end << ") at " << c.dstBegin;
  }

  unsigned short w[] = {0x1234, 'A', 0};
  KivByteArray b = KivString(w).getBytes(KivString("ignored"));
  unsigned char *bytes = b;
  ASSERT_NE(bytes, nullptr);
  // Only the low byte of each unit survives, so 0x1234 becomes 0x34 and wide text cannot be
  // restored from these bytes. Two 0 bytes follow the text.
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 'A');
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 0);
  KivByteArray none = KivString("").getBytes();
  // An empty string yields an array object whose data pointer is null, so test the pointer as well
  // as the handle. The null object yields a null handle.
  EXPECT_FALSE(none.getRealObj() == nullptr);
  EXPECT_EQ(static_cast<char *>(none), nullptr);
  EXPECT_TRUE(KivString().getBytes().getRealObj() == nullptr);

  // The caller owns this array and gives it back with KivObject::free, which also sets the pointer
  // to null. Compare by count, as no terminator is checked here.
  unsigned short *arr = s.toCharArray();
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(arr), 5), u"hello");
  KivObject::free(arr);
  EXPECT_EQ(arr, nullptr);
}

TEST(StringValueOf, NumbersAndUnits) {
  struct Case {
    // Radix 16 adds "0x" and radix 8 adds "0", so zero in radix 8 reads "00". In both, a negative
    // value shows its 64-bit pattern, while radix 10 keeps the sign. With a single argument, long
    // is cut to 32 bits, long long is not, and int gives just one digit: 5 becomes "1".
    KivString s;
    char const *text;
  } const cases[] = {
      {KivString::valueOf(255L, 16L), "0xFF"},
      {KivString::valueOf(8L, 8L), "010"},
      {KivString::valueOf(0L, 8L), "00"},
      {KivString::valueOf(0L, 16L), "0x0"},
      {KivString::valueOf(-42L, 10L), "-42"},
      {KivString::valueOf(-1L, 16L), "0xFFFFFFFFFFFFFFFF"},
      {KivString::valueOf(5L, 2L), "101"},
      {KivString::valueOf(35L, 36L), "Z"},
      {KivString::valueOf(-1L, 8L), "01777777777777777777777"},
      {KivString::valueOf(255L, 0L), "255"},  // radix out of range: 10
      {KivString::valueOf(255L, 99L), "255"},
      {KivString::valueOf(0x7FFFFFFFFFFFFFFFLL, 16L), "0x7FFFFFFFFFFFFFFF"},
      {KivString::valueOf(static_cast<long long>(-9000000000LL)), "-9000000000"},
      {KivString::valueOf(static_cast<long long>(INT64_MIN)), "-9223372036854775808"},
      {KivString::valueOf(static_cast<long>(-7)), "-7"},
      {KivString::valueOf(static_cast<long>(0x1FFFFFFFFLL)), "-1"},  // the 32-bit value
      {KivString::valueOf(5), "1"},
      {KivString::valueOf(0), "0"},
      {KivString::valueOf(1.0f), "1.0000000e+00"},
      {KivString::valueOf(-0.5), "-5.00000000000000000e-01"},
      {KivString::valueOf(static_cast<unsigned short>('x')), "x"},
  };
  for (auto const &c : cases) {
    // Copying char by char widens correctly only because the expected texts are plain ASCII.
    std::u16string want(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(units(c.s), want) << c.text;
  }
  KivString zero = KivString::valueOf(static_cast<unsigned short>(0));
  EXPECT_FALSE(isNull(zero));
  EXPECT_EQ(zero.length(), 0);
}

TEST(StringObject, ClassAnswersAndBaseText) {
  KivString s("x");
  EXPECT_EQ(s.getClassID(), kivClassString);
  EXPECT_EQ(s.getKivClassID(), kivClassString);
  // Unlike a string buffer, a string is recognized by isOfType, both as its own class and as the
  // base class.
  EXPECT_EQ(s.isOfType(kivClassString), 1);
  EXPECT_EQ(s.isOfType(kivClassObject), 1);
  EXPECT_EQ(s.isOfType(kivClassStringBuffer), 0);
  EXPECT_EQ(KivString::getStaticClassID(), kivClassString);
  // Despite the variable's name, createAnother does not copy the text: it gives a separate, empty
  // string.
  KivString copy(s.createAnother());
  EXPECT_FALSE(isNull(copy));
  EXPECT_FALSE(copy == s);
  EXPECT_EQ(copy.length(), 0);
  EXPECT_EQ(units(KivObject(new KivRObject()).toString()), u"KivRObject");
  // The bridge is another handle on the same object as s, and it must be released with freeBridge
  // when done.
  KivObject *bridge = kivStringUnwrap(s)->newBridge();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->getActualClassID(), kivClassString);
  EXPECT_TRUE(*bridge == s);
  bridge->freeBridge();
  // A string handle on an object of another class answers as the null object.
  KivString wrong(KivObject(new KivRObject()));
  EXPECT_EQ(wrong.length(), 0);
  EXPECT_EQ(KivString("a").compareTo(wrong), -1);
}

// Searches and comparisons against a plain reference, over lengths and
// positions that cross blocks of eight units.
TEST(StringSearch, MatchesReferenceAcrossBlocks) {
  // Reads past the end as 0, so a 0 unit and the end of a string compare alike. The loop stops at
  // the latest where both strings have ended.
  auto refCompare = [](std::u16string const &a, std::u16string const &b) {
    for (size_t i = 0;; ++i) {
      int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
      if (x != y) return x - y;
      if (x == 0) return 0;
    }
  };
  for (size_t n = 1; n <= 40; ++n) {
    std::u16string base;
    // Each unit is different, so a search has exactly one right answer, and searching from pos + 1
    // must fail. Starting at 0x100 also keeps them apart from the 'x' sought below.
    for (size_t i = 0; i < n; ++i) base.push_back(static_cast<char16_t>(0x100 + i));
    KivString s = wide(base);
    for (size_t pos = 0; pos < n; ++pos) {
      std::u16string other = base;
      other[pos] = static_cast<char16_t>(other[pos] + 1);
      EXPECT_EQ(s.compareTo(wide(other)), refCompare(base, other)) << n << " " << pos;
      std::u16string zeroed = base;
      zeroed[pos] = 0;
      std::u16string zeroed2 = zeroed;
      // The last unit is changed after the 0 is set. With pos at the last unit the 0 itself would
      // become 1, hence the guard below.
      zeroed2.back() = static_cast<char16_t>(zeroed2.back() + 1);
      if (pos + 1 < n) {  // a 0 unit ends the comparison before the difference
        EXPECT_EQ(wide(zeroed).compareTo(wide(zeroed2)), 0) << n << " " << pos;
      }
      EXPECT_EQ(s.indexOf(static_cast<unsigned short>(base[pos])), static_cast<long>(pos));
      EXPECT_EQ(s.indexOf(static_cast<unsigned short>(base[pos]), static_cast<long>(pos) + 1), -1);
      // Near the end substr returns fewer than three units, so needles of one and two units are
      // covered as well.
      std::u16string needle = base.substr(pos, 3);
      EXPECT_EQ(s.indexOf(wide(needle)), static_cast<long>(base.find(needle))) << n << " " << pos;
      EXPECT_EQ(s.lastIndexOf(wide(needle)), static_cast<long>(base.rfind(needle)));
    }
    EXPECT_EQ(s.compareTo(wide(base + u"x")), -'x');
    EXPECT_EQ(s.indexOf(static_cast<unsigned short>('x')), -1);
  }
}
