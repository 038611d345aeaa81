// Every 16-bit character against the installed Unicode character database
// (Debian's unicode-data package), read here on its own.
#include <KivCharacter.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

char const kData[] = "/usr/share/unicode/UnicodeData.txt";
char const kPropList[] = "/usr/share/unicode/PropList.txt";

// The defaults describe a character that the database does not list: type 0 for unassigned, no
// digit value and no white space. The case fields are set to the character itself when the table
// is made.
struct Expected {
  long type = 0;
  long decimal = -1;  // value of a decimal digit
  unsigned short upper = 0, lower = 0;
  bool white = false;
};

// Pi shares a number with Ps, and Pf with Pe, as KivCharacter has no types for quotation marks. An
// unknown category gives -100, which equals none of the numbers here and so shows up as a
// mismatch.
long categoryNumber(std::string const &cat) {
  static std::map<std::string, long> const numbers = {
      {"Lu", 1},  {"Ll", 2},  {"Lt", 3},  {"Lm", 4},  {"Lo", 5},  {"Mn", 6},
      {"Me", 7},  {"Mc", 8},  {"Nd", 9},  {"Nl", 10}, {"No", 11}, {"Zs", 12},
      {"Zl", 13}, {"Zp", 14}, {"Cc", 15}, {"Cf", 16}, {"Co", 18}, {"Cs", 19},
      {"Pd", 20}, {"Ps", 21}, {"Pi", 21}, {"Pe", 22}, {"Pf", 22}, {"Pc", 23},
      {"Po", 24}, {"Sm", 25}, {"Sc", 26}, {"Sk", 27}, {"So", 28}};
  auto it = numbers.find(cat);
  return it == numbers.end() ? -100 : it->second;
}

std::vector<std::string> split(std::string const &line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  // getline reports no empty field after a final separator. Without this, a data line that ends in
  // ';' would have 14 fields instead of 15 and be skipped by the loader.
  if (!line.empty() && line.back() == sep) out.push_back("");
  return out;
}

// stoul throws on empty text, so the optional case fields are tested for that before they come
// here.
unsigned long hex(std::string const &s) { return std::stoul(s, nullptr, 16); }

std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Reads both files once for the whole suite into a table indexed by character code, and the tests
// then compare KivCharacter with it. A failed load is only noted in loaded_, and SetUp turns it
// into a failure of each test.
class UnicodeDatabase : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    table_ = new std::vector<Expected>(0x10000);
    for (unsigned c = 0; c < 0x10000; ++c) {
      (*table_)[c].upper = (*table_)[c].lower = static_cast<unsigned short>(c);
    }
    std::ifstream data(kData);
    std::ifstream props(kPropList);
    loaded_ = data.good() && props.good();
    if (!loaded_) return;
    std::string line;
    long rangeStart = -1;
    while (std::getline(data, line)) {
      std::vector<std::string> f = split(line, ';');
      if (f.size() < 15) continue;
      unsigned long code = hex(f[0]);
      Expected e;
      e.type = categoryNumber(f[2]);
      // Only Nd rows get a value, so superscripts and other numbers keep -1.
      if (f[2] == "Nd") e.decimal = std::stol(f[6]);
      e.upper = static_cast<unsigned short>(f[12].empty() ? code : hex(f[12]));
      e.lower = static_cast<unsigned short>(f[13].empty() ? code : hex(f[13]));
      // Large ranges are given by two rows. The First row only notes where the range starts, and
      // the Last row fills it: private use runs from E000 to F8FF this way.
      if (f[1].find(", First>") != std::string::npos) {
        rangeStart = static_cast<long>(code);
        continue;
      }
      unsigned long from = code;
      if (f[1].find(", Last>") != std::string::npos) from = static_cast<unsigned long>(rangeStart);
      // Codes above 0xFFFF fall out here, as the table covers 16 bits only.
      for (unsigned long c = from; c <= code && c < 0x10000; ++c) {
        // Set again for each c, because in a range a character without a mapping must map to
        // itself and not to the last code.
        e.upper = static_cast<unsigned short>(f[12].empty() ? c : hex(f[12]));
        e.lower = static_cast<unsigned short>(f[13].empty() ? c : hex(f[13]));
        (*table_)[c] = e;
      }
    }
    while (std::getline(props, line)) {
      // Cuts the trailing comment. A line without '#' is kept whole, because find then gives npos.
      std::string body = trim(line.substr(0, line.find('#')));
      if (body.empty()) continue;
      std::vector<std::string> f = split(body, ';');
      if (f.size() != 2 || trim(f[1]) != "White_Space") continue;
      std::string codes = trim(f[0]);
      size_t dots = codes.find("..");
      unsigned long lo = hex(codes.substr(0, dots));
      // "0009..000D" gives 9 and 13. A single code has no dots and is a range of one.
      unsigned long hi = dots == std::string::npos ? lo : hex(codes.substr(dots + 2));
      for (unsigned long c = lo; c <= hi && c < 0x10000; ++c) (*table_)[c].white = true;
      ++whiteRanges_;
    }
  }
  static void TearDownTestSuite() {
    delete table_;
    table_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body on an unfilled table.
    ASSERT_TRUE(loaded_) << "install Debian's unicode-data package (" << kData << ", " << kPropList
                         << ")";
  }

  static std::vector<Expected> *table_;
  static bool loaded_;
  static int whiteRanges_;
};

std::vector<Expected> *UnicodeDatabase::table_ = nullptr;
bool UnicodeDatabase::loaded_ = false;
int UnicodeDatabase::whiteRanges_ = 0;

// The decimal value comes first, then the four runs of 26 letters: upper and lower case, ASCII and
// fullwidth. For 'z', 0x7A - 0x61 is 25, so the value is 35.
long expectedDigit(unsigned c, Expected const &e) {
  if (e.decimal >= 0) return e.decimal;
  for (unsigned base : {0x41u, 0x61u, 0xFF21u, 0xFF41u}) {
    if (c >= base && c < base + 26) return 10 + static_cast<long>(c - base);
  }
  return -1;
}

}  // namespace

TEST_F(UnicodeDatabase, CategoriesMatch) {
  int mismatches = 0;
  // Stops after 20 mismatches, so a shifted table does not print thousands of failures.
  for (unsigned c = 0; c < 0x10000 && mismatches < 20; ++c) {
    unsigned short ch = static_cast<unsigned short>(c);
    if (KivCharacter::getType(ch) != (*table_)[c].type) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "U+" << c << ": " << KivCharacter::getType(ch) << " expected "
                    << (*table_)[c].type;
    }
  }
}

TEST_F(UnicodeDatabase, SimpleCaseMappingsMatch) {
  int mismatches = 0, mapped = 0;
  for (unsigned c = 0; c < 0x10000 && mismatches < 20; ++c) {
    unsigned short ch = static_cast<unsigned short>(c);
    Expected const &e = (*table_)[c];
    // Counts the characters that have a mapping, since a table of identities could not show that
    // the data was loaded.
    if (e.upper != c || e.lower != c) ++mapped;
    if (KivCharacter::toUpperCase(ch) != e.upper || KivCharacter::toLowerCase(ch) != e.lower) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "U+" << c << ": upper " << KivCharacter::toUpperCase(ch)
                    << " expected " << e.upper << ", lower " << KivCharacter::toLowerCase(ch)
                    << " expected " << e.lower;
    }
  }
  EXPECT_GT(mapped, 2000);  // the file was really read
}

TEST_F(UnicodeDatabase, DigitValuesMatch) {
  int mismatches = 0;
  for (unsigned c = 0; c < 0x10000 && mismatches < 20; ++c) {
    unsigned short ch = static_cast<unsigned short>(c);
    // The value also serves as a radix below: 7 must be refused in radix 7. Values 0 and 1 are no
    // valid radix, and -1 is expected there too.
    long expected = expectedDigit(c, (*table_)[c]);
    if (KivCharacter::digit(ch, 36) != expected) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "U+" << c << std::dec << ": " << KivCharacter::digit(ch, 36)
                    << " expected " << expected;
    }
    // Not below the radix: refused.
    if (expected >= 0 && KivCharacter::digit(ch, expected) != -1) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "U+" << c << " accepted in radix " << std::dec << expected;
    }
  }
}

TEST_F(UnicodeDatabase, WhiteSpaceMatches) {
  // With no ranges read, the table would hold no white space at all, so this points to the input
  // file first.
  EXPECT_GT(whiteRanges_, 5);
  for (unsigned c = 0; c < 0x10000; ++c) {
    unsigned short ch = static_cast<unsigned short>(c);
    ASSERT_EQ(KivCharacter::isWhitespace(ch) != 0, (*table_)[c].white) << std::hex << "U+" << c;
  }
}
