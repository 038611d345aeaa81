/*
 * Builds the one-line text that stands for a handle in a failed check. The stream operator names
 * the handle's own class, adds the class of the object behind it when the two names differ, and
 * ends with the quoted text. Both names come from the same look-up in a kind chain. A handle
 * without a real object ends early, before anything is asked of a target.
 */
#include "support/HandlePrinter.h"

#include <KivCharacter.h>
#include <KivClassIds.h>
#include <KivObject.h>
#include <KivString.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The class of the last key of a kind chain (depth, then the keys).
std::string className(uint32_t const *kind) {
  if (kind == nullptr) return "?";
  // The chain {2, a, b, c} gives index 3, so the depth counts the keys before the last one.
  uint32_t const key = kind[kind[0] + 1];
#define KIV_TEST_CLASS_NAME_(name, id) \
  if (key == static_cast<uint32_t>(id)) return "Kiv" #name;
  KIV_CLASS_ID_TABLE(KIV_TEST_CLASS_NAME_)
#undef KIV_TEST_CLASS_NAME_
  if (key == static_cast<uint32_t>(KivCharacter::kivKindKey)) return "KivCharacter";
  char buf[32];
  std::snprintf(buf, sizeof buf, "class 0x%x", static_cast<unsigned>(key));
  return buf;
}

// Printable ASCII as is, other units as \uXXXX; long texts cut.
std::string quoted(KivString const &s) {
  constexpr long kMax = 200;
  std::string out = "\"";
  long const n = s.length();
  for (long i = 0; i < n && i < kMax; ++i) {
    unsigned short const u = s.charAt(i);
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      char buf[8];
      // Six characters and the terminator fit in buf, as a 16-bit unit has at most four hex
      // digits.
      std::snprintf(buf, sizeof buf, "\\u%04X", u);
      out += buf;
    }
  }
  if (n > kMax) out += "...";
  return out + "\"";
}

}  // namespace

std::ostream &operator<<(std::ostream &os, KivObject const &handle) {
  std::string const own = className(handle._kivHandleKind());
  os << own;
  if (handle.getRealObj() == nullptr) return os << " (null)";
  if (KivRObject *real = handle.getRealKivObj()) {
    std::string const target = className(real->_kivKindWords());
    if (target != own) os << " on " << target;
  }
  return os << ' ' << quoted(handle.toString());
}
