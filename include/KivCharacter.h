// Character classes and case mapping of 16-bit characters.
//
// The static members classify a character from packed tables built from the
// Unicode character database (15.0). They read constant tables, so they work
// before init, while it runs and after destroy; init and destroy only keep the
// process's start-up record for this class.
//
// KivCharacter is also the handle of a boxed character (KivRCharacter: one
// 32-bit value). Its class ID is the tag of the name "KivCharacter" in the tag
// dictionary, looked up at run time; the class has no methods of its own.
#ifndef KIV_KIVCHARACTER_H
#define KIV_KIVCHARACTER_H

#include <KivObject.h>

class KIV_API KivCharacter : public KivObject {
 public:
  typedef KivObject KivKindBase;
  // Kind key of the class pair for the bridge layer's kind checks. It is no
  // class ID (that one is only known at run time) and no tag number.
  static constexpr long kivKindKey = 0x7FFFFF00;

  KivCharacter();
  KivCharacter(KivObject const &other);
  KivCharacter(KivCharacter const &other);
  KivCharacter(KivBridgeToObject *target);
  KivCharacter(KivDummy *unused, KivDummy *classID);
  KivCharacter &operator=(KivCharacter const &other);
  KivObject *newBridge() const override;
  void freeBridge() override;
  long getActualClassID() const override;
  static long getStaticClassID();
  static KivCharacter *newObject();
  uint32_t const *_kivHandleKind() const override;

  // General categories, as getType answers them (17 is not used).
  static constexpr long UNASSIGNED = 0;
  static constexpr long UPPERCASE_LETTER = 1;
  static constexpr long LOWERCASE_LETTER = 2;
  static constexpr long TITLECASE_LETTER = 3;
  static constexpr long MODIFIER_LETTER = 4;
  static constexpr long OTHER_LETTER = 5;
  static constexpr long NON_SPACING_MARK = 6;
  static constexpr long ENCLOSING_MARK = 7;
  static constexpr long COMBINING_SPACING_MARK = 8;
  static constexpr long DECIMAL_DIGIT_NUMBER = 9;
  static constexpr long LETTER_NUMBER = 10;
  static constexpr long OTHER_NUMBER = 11;
  static constexpr long SPACE_SEPARATOR = 12;
  static constexpr long LINE_SEPARATOR = 13;
  static constexpr long PARAGRAPH_SEPARATOR = 14;
  static constexpr long CONTROL = 15;
  static constexpr long FORMAT = 16;
  static constexpr long PRIVATE_USE = 18;
  static constexpr long SURROGATE = 19;
  // Initial quotes count as start punctuation, final quotes as end punctuation.
  static constexpr long DASH_PUNCTUATION = 20;
  static constexpr long START_PUNCTUATION = 21;
  static constexpr long END_PUNCTUATION = 22;
  static constexpr long CONNECTOR_PUNCTUATION = 23;
  static constexpr long OTHER_PUNCTUATION = 24;
  static constexpr long MATH_SYMBOL = 25;
  static constexpr long CURRENCY_SYMBOL = 26;
  static constexpr long MODIFIER_SYMBOL = 27;
  static constexpr long OTHER_SYMBOL = 28;

  static constexpr long MIN_RADIX = 2;
  static constexpr long MAX_RADIX = 36;

  // Counted start and stop of this class for the process (kivLockCharacter and
  // its start-up and table process slots).
  static void init();
  static void destroy();

  static long getType(unsigned short c);
  static int isDefined(unsigned short c);
  static int isUpperCase(unsigned short c);
  static int isTitleCase(unsigned short c);
  static int isDigit(unsigned short c);
  static int isLetter(unsigned short c);
  static int isLetterOrDigit(unsigned short c);
  // Space, line and paragraph separators.
  static int isSpaceChar(unsigned short c);
  // White space of the character database (includes 0x0B, 0x85, 0xA0, ...).
  static int isWhitespace(unsigned short c);
  // Only 9, 10, 12, 13 and 32.
  static int isSpace(unsigned short c);

  // Simple case mappings; c itself when it has no such form.
  static unsigned short toLowerCase(unsigned short c);
  static unsigned short toUpperCase(unsigned short c);

  // Value of c as a digit of the radix (0-9, Latin letters 10-35, other
  // decimal digits 0-9); -1 when it is none or not below the radix.
  static long digit(unsigned short c, long radix);
  // Lower-case digit character of d; 0 for a d or radix out of range.
  static unsigned short forDigit(long d, long radix);
};

#endif
