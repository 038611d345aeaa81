// Classification and case mapping through KivCharacter. None of these cases
// starts the class: the tables are valid without init.
#include <KivCharacter.h>
#include <gtest/gtest.h>

// Each row pairs a character with its general category. The class has no types of its own for
// quotation marks, so 0x00AB counts as start and 0x00BB as end punctuation. The pairs 0xD800 with
// 0xDFFF and 0xE000 with 0xF8FF are the two ends of large ranges, where an error in a range limit
// would show.
TEST(Character, TypesOfTellingCharacters) {
  struct Case {
    unsigned short c;
    long type;
  } const cases[] = {
      {0x41, KivCharacter::UPPERCASE_LETTER},
      {0x61, KivCharacter::LOWERCASE_LETTER},
      {0x30, KivCharacter::DECIMAL_DIGIT_NUMBER},
      {0x20, KivCharacter::SPACE_SEPARATOR},
      {0x01C5, KivCharacter::TITLECASE_LETTER},
      {0x0378, KivCharacter::UNASSIGNED},
      {0x4E00, KivCharacter::OTHER_LETTER},
      {0x9FFF, KivCharacter::OTHER_LETTER},
      {0xAC01, KivCharacter::OTHER_LETTER},
      {0xD800, KivCharacter::SURROGATE},
      {0xDFFF, KivCharacter::SURROGATE},
      {0xE000, KivCharacter::PRIVATE_USE},
      {0xF8FF, KivCharacter::PRIVATE_USE},
      {0x00AB, KivCharacter::START_PUNCTUATION},
      {0x00BB, KivCharacter::END_PUNCTUATION},
      {0x2028, KivCharacter::LINE_SEPARATOR},
      {0x2029, KivCharacter::PARAGRAPH_SEPARATOR},
      {0x0009, KivCharacter::CONTROL},
      {0x200B, KivCharacter::FORMAT},
      {0x002D, KivCharacter::DASH_PUNCTUATION},
      {0x005F, KivCharacter::CONNECTOR_PUNCTUATION},
      {0x002B, KivCharacter::MATH_SYMBOL},
      {0x20AC, KivCharacter::CURRENCY_SYMBOL},
      {0x005E, KivCharacter::MODIFIER_SYMBOL},
      {0x00A9, KivCharacter::OTHER_SYMBOL},
      {0x0300, KivCharacter::NON_SPACING_MARK},
      {0x20DD, KivCharacter::ENCLOSING_MARK},
      {0x0903, KivCharacter::COMBINING_SPACING_MARK},
      {0x2160, KivCharacter::LETTER_NUMBER},
      {0x00B2, KivCharacter::OTHER_NUMBER},
      {0x02B0, KivCharacter::MODIFIER_LETTER},
      {0xFFFF, KivCharacter::UNASSIGNED},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.c);
    EXPECT_EQ(KivCharacter::getType(c.c), c.type);
    // Compared with a bool, so the answer has to be exactly 0 or 1, not just non-zero.
    EXPECT_EQ(KivCharacter::isDefined(c.c), c.type != KivCharacter::UNASSIGNED);
  }
}

// The predicates follow the category. Superscript two, 0x00B2, is another kind of number and so no
// digit, while the modifier letter 0x02B0 is a letter. isSpaceChar takes separators, such as the
// no-break space, but not the tab, which is a control character.
TEST(Character, Predicates) {
  EXPECT_TRUE(KivCharacter::isUpperCase('A'));
  EXPECT_FALSE(KivCharacter::isUpperCase('a'));
  EXPECT_TRUE(KivCharacter::isTitleCase(0x01C5));
  EXPECT_TRUE(KivCharacter::isDigit('7'));
  EXPECT_TRUE(KivCharacter::isDigit(0x0663));  // Arabic-Indic three
  EXPECT_FALSE(KivCharacter::isDigit(0x00B2));
  EXPECT_TRUE(KivCharacter::isLetter(0x4E00));
  EXPECT_TRUE(KivCharacter::isLetter(0x02B0));
  EXPECT_FALSE(KivCharacter::isLetter('7'));
  EXPECT_TRUE(KivCharacter::isLetterOrDigit('7'));
  EXPECT_FALSE(KivCharacter::isLetterOrDigit('_'));
  EXPECT_TRUE(KivCharacter::isSpaceChar(0x00A0));
  EXPECT_TRUE(KivCharacter::isSpaceChar(0x2029));
  EXPECT_FALSE(KivCharacter::isSpaceChar('\t'));
}

// isSpace knows the five characters of the loop below. isWhitespace also takes the vertical tab,
// the no-break space and the ideographic space 0x3000, but not the zero width space 0x200B, which
// is a format character.
TEST(Character, SpaceAndWhitespaceDiffer) {
  EXPECT_FALSE(KivCharacter::isSpace(0x0B));
  EXPECT_TRUE(KivCharacter::isWhitespace(0x0B));
  for (unsigned short c : {9, 10, 12, 13, 32}) {
    EXPECT_TRUE(KivCharacter::isSpace(c)) << c;
    EXPECT_TRUE(KivCharacter::isWhitespace(c)) << c;
  }
  EXPECT_FALSE(KivCharacter::isSpace(0xA0));
  EXPECT_TRUE(KivCharacter::isWhitespace(0xA0));
  EXPECT_TRUE(KivCharacter::isWhitespace(0x3000));
  EXPECT_FALSE(KivCharacter::isWhitespace(0x200B));
  EXPECT_FALSE(KivCharacter::isWhitespace('a'));
}

// Each row gives a character, its lower case and its upper case. The mappings are one to one in
// length, so 0x00DF, whose full upper case is two letters, maps to itself. They need not lead
// back: 0x0131 goes up to 'I', but 'I' goes down to 'i'. Among the wide offsets, 0x00B5 moves by
// 743, against 121 for 0x00FF.
TEST(Character, CaseMapping) {
  struct Case {
    unsigned short c, lower, upper;
  } const cases[] = {
      {0x41, 0x61, 0x41},
      {0x61, 0x61, 0x41},
      {0xFF, 0xFF, 0x178},
      {0x178, 0xFF, 0x178},
      {0x01C5, 0x01C6, 0x01C4},
      {0x01C4, 0x01C6, 0x01C4},
      {0x00DF, 0x00DF, 0x00DF},
      {0x0130, 0x0069, 0x0130},
      {0x0131, 0x0131, 0x0049},
      {0x30, 0x30, 0x30},
      {0x4E00, 0x4E00, 0x4E00},
      {0xFF21, 0xFF41, 0xFF21},
      // Offsets too wide for the property word: read from the side table.
      {0x00B5, 0x00B5, 0x039C},
      {0x1E9E, 0x00DF, 0x1E9E},
      {0x2C65, 0x2C65, 0x023A},
      {0xAB70, 0xAB70, 0x13A0},
      {0x13A0, 0xAB70, 0x13A0},
      {0x1C80, 0x1C80, 0x0412},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.c);
    EXPECT_EQ(KivCharacter::toLowerCase(c.c), c.lower);
    EXPECT_EQ(KivCharacter::toUpperCase(c.c), c.upper);
  }
}

// A digit counts only when its value is below the radix: '7' is refused in radix 7 and gives 7 in
// radix 8. Letters continue from 10 in either case, also in their fullwidth forms, so 0xFF21 is 10
// and 0xFF5A is 35. An accented letter such as 0x00C0 has no value.
TEST(Character, Digits) {
  struct Case {
    unsigned short c;
    long radix, value;
  } const cases[] = {
      {'z', 36, 35},   {'a', 10, -1},   {'7', 7, -1},     {'7', 10, 7},     {'7', 8, 7},
      {'F', 16, 15},   {'f', 16, 15},   {'g', 16, -1},    {'0', 2, 0},      {'1', 2, 1},
      {'2', 2, -1},    {'Z', 36, 35},   {'A', 11, 10},    {0xFF21, 16, 10}, {0xFF5A, 36, 35},
      {0x0669, 10, 9}, {0xFF19, 10, 9}, {0x00B2, 10, -1}, {' ', 36, -1},    {0x00C0, 36, -1},
  };
  for (auto const &c : cases) {
    // std::hex stays in force on the stream, so std::dec has to come before the radix.
    SCOPED_TRACE(testing::Message() << std::hex << c.c << std::dec << " radix " << c.radix);
    EXPECT_EQ(KivCharacter::digit(c.c, c.radix), c.value);
  }
}

// The answer is the zero character when the digit is not in 0 to radix - 1, as for 10 in radix 10,
// or when the radix lies outside 2 to 36, as for 37 and 1. Digits from 10 up give lower-case
// letters.
TEST(Character, ForDigit) {
  struct Case {
    long d, radix;
    unsigned short c;
  } const cases[] = {
      {11, 16, 'b'}, {5, 37, 0},  {0, 10, '0'}, {9, 10, '9'}, {10, 10, 0},
      {35, 36, 'z'}, {-1, 10, 0}, {1, 1, 0},    {1, 2, '1'},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << " radix " << c.radix);
    EXPECT_EQ(KivCharacter::forDigit(c.d, c.radix), c.c);
  }
  EXPECT_EQ(KivCharacter::MIN_RADIX, 2);
  EXPECT_EQ(KivCharacter::MAX_RADIX, 36);
}
