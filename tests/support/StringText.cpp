/*
 * Copies a string unit by unit into a standard string, for comparison in checks.
 */
#include "support/StringText.h"

#include <KivString.h>

std::u16string units(KivString const &s) {
  std::u16string out;
  for (long i = 0; i < s.length(); ++i) out.push_back(static_cast<char16_t>(s.charAt(i)));
  return out;
}

// A unit such as 0x0141 would come out as 'A'.
std::string text(KivString const &s) {
  std::string out;
  for (long i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.charAt(i)));
  return out;
}

bool isNullString(KivString const &s) { return s.getRealObj() == nullptr; }
