// Number text of element values read in the C locale, whatever locale the
// host process set: the seam to the C library's locale-bound readers.
#ifndef KIV_XML_KIVDOMNUMBERS_H
#define KIV_XML_KIVDOMNUMBERS_H

#include <KivAPI.h>

// The leading number of text (NUL-terminated 8-bit), as strtod reads it in
// the "C" locale: blanks, a sign, decimal or hexadecimal digits, "inf",
// "nan"; an overflow gives an infinity; 0.0 when text begins with no number.
KIV_INTERNAL double kivDOMTextToDouble(char const *text);
KIV_INTERNAL float kivDOMTextToFloat(char const *text);

#endif
