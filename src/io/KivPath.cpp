// The path element: native form, joins, the split of the last component
// and the rebuild from the children "Path" and "Name".
#include <KivPath.h>
#include <KivString.h>

#include <cstdint>
#include <cstring>

#include "core/KivLogSink.h"
#include "io/KivRPath.h"
#include "memory/_KivMM.h"
#include "native/_KivIOPath.h"

KIV_BRIDGE_DEFINE(KivPath)

namespace {

// The tag of the "Name" child (the tag of "Path" is the class's own ID).
constexpr long kTagName = 0x58;

// Appends the UTF-8 of code point c; false when out has no room left.
bool putUtf8(uint32_t c, char *out, size_t *at) {
  unsigned char bytes[4];
  size_t n;
  if (c < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    n = 4;
  }
  if (*at + n > KIV_IO_PATH_MAX - 1) return false;
  std::memcpy(out + *at, bytes, n);
  *at += n;
  return true;
}

}  // namespace

bool kivPathToNative(KivString const &text, char *out) {
  out[0] = '\0';
  if (text.getRealObj() == nullptr) return true;
  long const n = text.length();
  if (n <= 0) return true;
  // Each unit gives at least one byte: more units than bytes never fit.
  if (n > KIV_IO_PATH_MAX - 1) return false;
  unsigned short units[KIV_IO_PATH_MAX];
  text.getChars(0, n, units, 0);
  size_t at = 0;
  for (long i = 0; i < n; ++i) {
    uint32_t c = units[i];
    bool fits;
    if (c <= 0xFF) {
      fits = at + 1 <= KIV_IO_PATH_MAX - 1;
      if (fits) out[at++] = static_cast<char>(c);
    } else {
      if (c >= 0xDC00 && c <= 0xDFFF)
        fits = false;  // a low surrogate alone
      else if (c >= 0xD800 && c <= 0xDBFF) {
        fits = i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (fits) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
      } else {
        fits = true;
      }
      fits = fits && putUtf8(c, out, &at);
    }
    if (!fits) {
      out[0] = '\0';
      return false;
    }
  }
  out[at] = '\0';
  return true;
}

KivString kivPathToText(char const *native) {
  KivMemHandle stored = 0;
  KivString text;
  if (_KivIOPathStore(native, &stored) == KIV_IO_OK) {
    void *memory = nullptr;
    if (_KivMMLock(stored, &memory, __FILE__, __LINE__) == KIV_MM_OK) {
      text = KivString(static_cast<char const *>(memory));
      _KivMMUnlock(stored, __FILE__, __LINE__);
    }
  }
  if (stored != 0) _KivMMFree(stored, __FILE__, __LINE__);
  return text;
}

// ---------------------------------------------------------------------------

KivRPath::KivRPath() : KivRDOMElement(KivString("")), _native{}, _rebuild(1) {}

KivRPath::KivRPath(KivString const &name) : KivRDOMElement(name), _native{}, _rebuild(1) {}

KivObject KivRPath::createAnother() { return KivObject(new KivRPath()); }

int KivRPath::isOfType(long classID) {
  return classID == kivClassPath ? 1 : KivRDOMElement::isOfType(classID);
}

void KivRPath::_fail(char const *what) {
  _native[0] = '\0';
  _rebuild = 0;
  kivLogf(KIV_LOG_WARNING,
          "KivRPath::%s: the path does not fit %d bytes or is no valid text; "
          "the path is now empty",
          what, KIV_IO_PATH_MAX - 1);
}

void KivRPath::setPath(KivString const &text) {
  if (text.getRealObj() == nullptr) return;
  char native[KIV_IO_PATH_MAX];
  if (!kivPathToNative(text, native)) return _fail("setPath");
  _KivIOPathProbe(_native, native, nullptr);
  _rebuild = 0;
}

void KivRPath::setPath(KivPath &base, KivString const &directory, KivString const &name) {
  char dir[KIV_IO_PATH_MAX], last[KIV_IO_PATH_MAX];
  if (!kivPathToNative(directory, dir) || !kivPathToNative(name, last)) return _fail("setPath");
  long code;
  if (base.getRealObj() != nullptr) {
    char start[KIV_IO_PATH_MAX];
    if (!kivPathToNative(base.toString(), start)) return _fail("setPath");
    char resolved[KIV_IO_PATH_MAX];
    _KivIOPathProbe(resolved, start, nullptr);
    code = _KivIOPathJoin(resolved, dir, last, _native);
  } else {
    code = _KivIOMakePath(dir, last, nullptr, nullptr, _native);
  }
  if (code != KIV_IO_OK) return _fail("setPath");
  _rebuild = 0;
}

void KivRPath::setPath(KivString const &part1, KivString const &part2, KivString const &part3,
                       KivString const &part4) {
  char a[KIV_IO_PATH_MAX], b[KIV_IO_PATH_MAX], c[KIV_IO_PATH_MAX], d[KIV_IO_PATH_MAX];
  if (!kivPathToNative(part1, a) || !kivPathToNative(part2, b) || !kivPathToNative(part3, c) ||
      !kivPathToNative(part4, d))
    return _fail("setPath");
  if (_KivIOMakePath(a, b, c, d, _native) != KIV_IO_OK) return _fail("setPath");
  _rebuild = 0;
}

char *KivRPath::getIOPath() {
  if (_rebuild != 0) {
    KivDOMElement folder = get(kivClassPath);
    KivDOMElement name = get(kTagName);
    if (folder.getRealObj() != nullptr && name.getRealObj() != nullptr) {
      KivString const none("");
      setPath(none, folder.getString(), none, name.getString());
    }
  }
  return _native;
}

void KivRPath::setIOPath(char const *path) {
  if (path == nullptr || _KivIOPathCopy(path, _native) != KIV_IO_OK) _native[0] = '\0';
  _rebuild = 0;
}

KivString KivRPath::toString() { return kivPathToText(getIOPath()); }

long KivRPath::length() {
  KivString const text = toString();
  return text.getRealObj() != nullptr ? text.length() : 0;
}

KivObject KivRPath::clone() {
  KivRPath *made = new KivRPath();
  made->setIOPath(getIOPath());
  return KivObject(made);
}

KivString KivRPath::reduce() {
  if (_native[0] == '\0') return KivString("");
  if (std::strcmp(_native, "/") == 0) {
    _native[0] = '\0';
    return KivString("/");
  }
  char folder[KIV_IO_PATH_MAX], name[KIV_IO_PATH_MAX];
  if (_KivIOPathSplitLast(_native, folder, name) != KIV_IO_OK) return KivString("");
  std::memcpy(_native, folder, sizeof folder);
  return kivPathToText(name);
}
