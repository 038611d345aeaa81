// Strings in tests: their text as a std::string (the low byte of each unit),
// the null object told apart from the empty string, and a gtest printer.
#ifndef KIV_TEST_STRING_TEXT_H
#define KIV_TEST_STRING_TEXT_H

#include <KivString.h>

#include <ostream>
#include <string>

// The low byte of each unit; "" for the null object (see kivIsNull).
inline std::string kivText(KivString const &s) {
  std::string out;
  long const n = s.length();
  for (long i = 0; i < n; ++i) out += static_cast<char>(s.charAt(i) & 0xFF);
  return out;
}

inline bool kivIsNull(KivString const &s) { return s.getRealObj() == nullptr; }

inline void PrintTo(KivString const &s, std::ostream *os) {
  if (kivIsNull(s))
    *os << "<null string>";
  else
    *os << '"' << kivText(s) << '"';
}

#endif
