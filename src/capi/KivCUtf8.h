// Text that the C interface hands to C callers.
#ifndef KIV_CAPI_KIVCUTF8_H
#define KIV_CAPI_KIVCUTF8_H

#include <KivAPI.h>

#include <string>

class KivString;

// The string as UTF-8: units 0x80-0xFF that already form well-formed UTF-8
// (text the parser read) keep their bytes, any other unit above 0x7F is
// written as the UTF-8 of its character (a surrogate pair as one), a lone
// surrogate as U+FFFD.
KIV_INTERNAL std::string kivCTextUtf8(KivString const &text);
// Copies text's UTF-8 into out: at most length bytes, never a cut
// character, then a NUL (out holds length + 1 bytes; a negative length
// writes the NUL only).
KIV_INTERNAL void kivCTextCopyUtf8(KivString const &text, char *out, long length);

#endif
