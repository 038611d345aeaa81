// UTF-8 of the C interface's texts.
#include "capi/KivCUtf8.h"

#include <KivString.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Appends one code point as one to four bytes, chosen by its size: 0xE9 becomes 0xC3 0xA9, since
// 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29. Nothing is checked here, so the caller has to replace
// lone surrogates first.
void put(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of a well-formed UTF-8 sequence held as units at u[i], or 0.
int sequenceAt(std::vector<unsigned short> const &u, size_t i) {
  uint32_t const c = u[i];
  int len = 0;
  uint32_t cp = 0, least = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, least = 0x10000;
  }
  if (len == 0 || i + len > u.size()) return 0;
  for (int k = 1; k < len; ++k) {
    uint32_t const b = u[i + k];
    // The mask covers the high byte too, so a unit such as 0x0180 does not pass for a continuation
    // byte.
    if ((b & 0xFFC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // least is the smallest code point that needs len bytes, so overlong forms are refused: E0 80 80
  // decodes to 0, below 0x800. Encoded surrogates and values above 0x10FFFF are refused as well.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string kivCTextUtf8(KivString const &text) {
  std::string out;
  long const n = text.length();
  if (n <= 0) return out;
  std::vector<unsigned short> u(static_cast<size_t>(n));
  text.getChars(0, n, u.data(), 0);
  for (size_t i = 0; i < u.size();) {
    uint32_t const c = u[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (c <= 0xFF) {
      int const len = sequenceAt(u, i);
      if (len == 0) {
        // The unit stands for a character of its own; only this one is consumed, so a sequence may
        // still start at the next.
        put(out, c);
        ++i;
      } else {
        for (int k = 0; k < len; ++k) out += static_cast<char>(u[i + k]);
        i += len;
      }
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
               u[i + 1] <= 0xDFFF) {
      put(out, 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00u));
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      put(out, 0xFFFD);
      ++i;
    } else {
      put(out, c);
      ++i;
    }
  }
  return out;
}

void kivCTextCopyUtf8(KivString const &text, char *out, long length) {
  if (out == nullptr) return;
  if (length <= 0) {
    *out = '\0';
    return;
  }
  std::string const utf8 = kivCTextUtf8(text);
  size_t n = utf8.size();
  // utf8[n] is the first byte left out, and a continuation byte there means the cut splits a
  // character. For 61 C3 A9 with length 2, n goes from 2 to 1 and only 61 is copied.
  if (n > static_cast<unsigned long>(length)) {
    n = static_cast<size_t>(length);
    // Back to the start of the character that would be cut.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, utf8.data(), n);
  out[n] = '\0';
}
