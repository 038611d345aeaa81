// The C-locale number readers: strtod_l and strtof_l on one "C" locale
// object, made on first use and kept for the process's life.
#include <locale.h>
#include <stdlib.h>

#include "xml/KivDOMNumbers.h"

namespace {

locale_t cLocale() {
  static locale_t const locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

double kivDOMTextToDouble(char const *text) {
  locale_t const c = cLocale();
  if (c == static_cast<locale_t>(0)) return 0.0;  // no locale object: no number read
  return strtod_l(text, nullptr, c);
}

float kivDOMTextToFloat(char const *text) {
  locale_t const c = cLocale();
  if (c == static_cast<locale_t>(0)) return 0.0f;
  return strtof_l(text, nullptr, c);
}
