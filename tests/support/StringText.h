// The text of a string for assertions: its units as a std::u16string, or
// each unit's low 8 bits as a std::string (for names and numbers that are
// plain ASCII). The null object gives an empty text; isNullString tells it apart.
#ifndef KIV_TEST_STRING_TEXT_H
#define KIV_TEST_STRING_TEXT_H

#include <string>

#include "support/HandlePrinter.h"

class KivString;

std::u16string units(KivString const &s);
std::string text(KivString const &s);
// Whether s is the null object (not the empty string).
bool isNullString(KivString const &s);

#endif
