// Native paths, unique file names, folders with their parents, and the
// double-byte character functions.
#include "native/_KivIOPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/KivThreadKey.h"
#include "native/_KivDate.h"

namespace {

constexpr size_t kMax = KIV_IO_PATH_MAX;

// The length of text when it fits a path buffer with its terminator.
bool fits(char const *text, size_t *length) {
  size_t n = ::strnlen(text, kMax);
  if (n >= kMax) return false;
  *length = n;
  return true;
}

// A path under construction, written out only when whole.
struct PathText {
  char text[kMax];
  size_t used = 0;
  PathText() { text[0] = '\0'; }

  long append(char const *part) {
    size_t length;
    if (!fits(part, &length)) return KIV_IO_NAME_TOO_LONG;
    size_t separator = (used > 0 && text[used - 1] != '/') ? 1 : 0;
    if (used + separator + length + 1 > kMax) return KIV_IO_NAME_TOO_LONG;
    if (separator) text[used++] = '/';
    std::memcpy(text + used, part, length + 1);
    used += length;
    return KIV_IO_OK;
  }
  void assign(char const *from, size_t length) {
    std::memcpy(text, from, length);
    text[length] = '\0';
    used = length;
  }
  void writeTo(char *output) const { std::memmove(output, text, used + 1); }
};

std::atomic<uint32_t> gKivIOUniqueCounters[256];

char const kDigits[] = "0123456789abcdefghijklmnopqrstuv";

bool sameCodeset(char const *wanted, char const *given, size_t length) {
  // Compares ignoring case, '-' and '_'.
  size_t i = 0;
  for (; *wanted; ++wanted) {
    while (i < length && (given[i] == '-' || given[i] == '_')) ++i;
    if (i == length) return false;
    char c = given[i++];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *wanted) return false;
  }
  while (i < length && (given[i] == '-' || given[i] == '_')) ++i;
  return i == length;
}

bool isLead(unsigned char byte, int language) { return kivIOIsLeadByte(byte, language); }

}  // namespace

// --- Paths ------------------------------------------------------------------------------

long _KivIOMakePath(char const *part1, char const *part2, char const *part3, char const *part4,
                    char *output) {
  if (!output) return KIV_IO_NOT_FOUND;
  PathText path;
  char const *parts[] = {part1, part2, part3, part4};
  for (char const *part : parts) {
    if (!part) continue;
    long code = path.append(part);
    if (code != KIV_IO_OK) {
      output[0] = '\0';
      return code;
    }
  }
  path.writeTo(output);
  return KIV_IO_OK;
}

long _KivIOPathJoin(char const *folder, char const *subPath, char const *name, char *output) {
  return _KivIOMakePath(folder, subPath, name, nullptr, output);
}

long _KivIOPathCopy(char const *source, char *destination) {
  if (!source || !destination) return KIV_IO_ERROR;
  size_t length;
  if (!fits(source, &length)) {
    destination[0] = '\0';
    return KIV_IO_NAME_TOO_LONG;
  }
  std::memmove(destination, source, length + 1);
  return KIV_IO_OK;
}

namespace {

// The checks both splits start with: KIV_IO_ERROR for a null path or folder,
// KIV_IO_CANNOT_SPLIT for an empty path (outputs untouched), KIV_IO_NAME_TOO_LONG for one that does
// not fit (outputs emptied).
long checkSplit(char const *path, char *folder, char *name, size_t *length) {
  if (!path || !folder) return KIV_IO_ERROR;
  if (!*path) return KIV_IO_CANNOT_SPLIT;
  if (!fits(path, length)) {
    folder[0] = '\0';
    if (name) name[0] = '\0';
    return KIV_IO_NAME_TOO_LONG;
  }
  return KIV_IO_OK;
}

// Cuts text (length bytes) at its last '/': the folder before it ("/" when
// that is the root), the name after it; without one, no folder.
void cutAtLastSlash(char const *text, size_t length, PathText *parent, PathText *last) {
  char const *separator = std::strrchr(text, '/');
  if (!separator) {
    last->assign(text, length);
    return;
  }
  last->assign(separator + 1, length - static_cast<size_t>(separator + 1 - text));
  if (separator == text)
    parent->assign("/", 1);
  else
    parent->assign(text, static_cast<size_t>(separator - text));
}

}  // namespace

long _KivIOPathSplitLast(char const *path, char *folder, char *name) {
  size_t length;
  long code = checkSplit(path, folder, name, &length);
  if (code != KIV_IO_OK) return code;
  PathText parent, last;
  cutAtLastSlash(path, length, &parent, &last);
  parent.writeTo(folder);
  if (name) last.writeTo(name);
  return KIV_IO_OK;
}

long _KivIOPathSplit(char const *path, char *folder, char *name) {
  size_t length;
  long code = checkSplit(path, folder, name, &length);
  if (code != KIV_IO_OK) return code;
  PathText whole;
  whole.assign(path, length);
  if (std::strspn(whole.text, "/") == length) {
    // The root is not split.
    std::memset(folder, 0, kMax);
    if (name) whole.writeTo(name);
    return KIV_IO_OK;
  }
  if (whole.text[length - 1] == '/') whole.text[--length] = '\0';
  PathText parent, last;
  cutAtLastSlash(whole.text, length, &parent, &last);
  parent.writeTo(folder);
  if (name) last.writeTo(name);
  return KIV_IO_OK;
}

long _KivIOPathStore(char const *path, KivMemHandle *handle) {
  if (!path || !handle) return KIV_IO_ERROR;
  size_t length;
  if (!fits(path, &length)) return KIV_IO_NAME_TOO_LONG;
  size_t size = 0;
  if (*handle) _KivMMSize(*handle, &size, __FILE__, __LINE__);
  if (length + 1 > size) {
    long code = _KivMMRealloc(length + 1, handle, __FILE__, __LINE__);
    if (code != KIV_MM_OK) return code;
  }
  void *memory = nullptr;
  long code = _KivMMLock(*handle, &memory, __FILE__, __LINE__);
  if (code != KIV_MM_OK) return code;
  std::memcpy(memory, path, length + 1);
  return _KivMMUnlock(*handle, __FILE__, __LINE__);
}

void _KivIOPathProbe(char *output, char const *path, int *isFolder) {
  if (!output) return;
  if (_KivIOMakePath(path, nullptr, nullptr, nullptr, output) != KIV_IO_OK) return;
  if (!isFolder) {
    _KivIOConnectShare(output, nullptr, nullptr);
    return;
  }
  unsigned char attributes = 0;
  if (_KivIOGetAttributes(output, &attributes) == KIV_IO_OK)
    *isFolder = (attributes & KIV_IO_ATTRIBUTE_FOLDER) ? 1 : 0;
}

// --- Unique names ----------------------------------------------------------------------

long _KivIOCreateUnique(char *folder, char const *extension, unsigned int mode, _KivIOBuffer *file,
                        int firstCharacter, uintptr_t extra, unsigned long capacity,
                        KivIOOpenFunction open) {
  if (!folder) return KIV_IO_NOT_FOUND;
  if (!open) return KIV_IO_ERROR;
  size_t length;
  if (!fits(folder, &length)) return KIV_IO_NAME_TOO_LONG;
  PathText directory;
  directory.assign(folder, length);
  while (directory.used > 0 && directory.text[directory.used - 1] == ' ')
    directory.text[--directory.used] = '\0';
  if (directory.used > 0 && directory.text[directory.used - 1] != '/') {
    if (directory.used + 2 > kMax) return KIV_IO_NAME_TOO_LONG;
    directory.text[directory.used++] = '/';
    directory.text[directory.used] = '\0';
  }

  unsigned bucket = 0;
  if (directory.used > 0) {
    PathText upper = directory;
    kivIOUpperCase(upper.text);
    for (size_t i = 0; i < upper.used; ++i) {
      unsigned char byte = static_cast<unsigned char>(upper.text[i]);
      if (byte == '.' || byte == '/' || byte == ':' || byte == '\\') continue;
      bucket = (bucket * 37 + byte) % 256;
    }
  } else {
    bucket = static_cast<unsigned>(kiv::threadKey() & 0xFF);
  }
  std::atomic<uint32_t> &counter = gKivIOUniqueCounters[bucket];
  size_t extensionLength = extension ? std::strlen(extension) : 0;
  uint32_t step = extensionLength < 3 ? 1 : 32;

  for (int attempt = 0; attempt < 351; ++attempt) {
    uint32_t seconds = 0;
    long code = _KivDateNowSeconds(&seconds, 0);
    if (code != 0) return code;
    uint32_t top = seconds >> 24;
    uint32_t candidate = seconds << 5;
    uint32_t value = counter.load(std::memory_order_relaxed);
    uint32_t next;
    do {
      next = value < candidate ? candidate : value + step;
    } while (!counter.compare_exchange_weak(value, next, std::memory_order_relaxed));

    char name[13];
    uint32_t low = (next >> 5) & 0xFFFFFFu;
    name[0] = kDigits[(top >> 4) & 0xF];
    name[1] = kDigits[top & 0xF];
    for (int i = 0; i < 6; ++i) name[2 + i] = kDigits[(low >> (20 - 4 * i)) & 0xF];
    name[8] = '.';
    for (size_t i = 0; i < 3; ++i) name[9 + i] = i < extensionLength ? extension[i] : '0';
    if (step == 1) name[11] = kDigits[next % 32];
    name[12] = '\0';
    if (firstCharacter & 0x7F) name[0] = static_cast<char>(firstCharacter & 0x7F);

    char path[kMax];
    code = _KivIOMakePath(directory.text, name, nullptr, nullptr, path);
    if (code != KIV_IO_OK) return code;
    code = open(path, mode | KIV_IO_MODE_NEW_ONLY, capacity, file, extra);
    if (code == KIV_IO_OK) {
      std::memcpy(folder, path, std::strlen(path) + 1);
      return KIV_IO_OK;
    }
    if (code == KIV_IO_DISK_FULL) {
      _KivIODeleteFile(path);
      return code;
    }
    // Not found, and KIV_IO_STOP_ATTEMPTS from an open function, end the attempts at once.
    if (code == KIV_IO_NOT_FOUND || code == KIV_IO_STOP_ATTEMPTS) return code;
  }
  return KIV_IO_CANNOT_MAKE;
}

// --- Folders ---------------------------------------------------------------------------

long _KivIOMakeDirs(char const *path) {
  if (!path) return KIV_IO_ERROR;
  if (_KivIOExists(path) == KIV_IO_OK) return KIV_IO_OK;
  char parent[kMax];
  long code = _KivIOPathSplit(path, parent, nullptr);
  if (code == KIV_IO_CANNOT_SPLIT) return KIV_IO_NOT_FOUND;
  if (code != KIV_IO_OK) return code;
  if (!parent[0]) return KIV_IO_NOT_FOUND;
  if (_KivIOExists(parent) != KIV_IO_OK) {
    code = _KivIOMakeDirs(parent);
    if (code != KIV_IO_OK) return code;
  }
  return _KivIOCreateDir(path);
}

// --- Double-byte characters ------------------------------------------------------------

int kivIOLanguage() {
  char const *value = nullptr;
  static char const *const kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (char const *variable : kVariables) {
    value = std::getenv(variable);
    if (value && *value) break;
    value = nullptr;
  }
  if (!value) return KIV_IO_LANGUAGE_OTHER;
  char const *codeset = std::strchr(value, '.');
  if (!codeset) return KIV_IO_LANGUAGE_OTHER;
  ++codeset;
  size_t length = std::strcspn(codeset, "@");
  static char const *const kJapanese[] = {"shiftjis", "sjis", "cp932"};
  static char const *const kChinese[] = {"gbk", "gb18030", "gb2312", "big5", "cp936", "cp950"};
  static char const *const kKorean[] = {"euckr", "cp949", "uhc"};
  for (char const *name : kJapanese)
    if (sameCodeset(name, codeset, length)) return KIV_IO_LANGUAGE_JAPANESE;
  for (char const *name : kChinese)
    if (sameCodeset(name, codeset, length)) return KIV_IO_LANGUAGE_CHINESE;
  for (char const *name : kKorean)
    if (sameCodeset(name, codeset, length)) return KIV_IO_LANGUAGE_KOREAN;
  return KIV_IO_LANGUAGE_OTHER;
}

bool kivIOIsLeadByte(unsigned char byte, int language) {
  switch (language) {
    case KIV_IO_LANGUAGE_CHINESE:
      return byte >= 0x81 && byte <= 0xFE;
    case KIV_IO_LANGUAGE_JAPANESE:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case KIV_IO_LANGUAGE_KOREAN:
      return byte >= 0xA1 && byte <= 0xFE;
    default:
      return false;
  }
}

char const *kivIONextChar(char const *position) {
  if (!position || !*position) return position;
  if (isLead(static_cast<unsigned char>(position[0]), kivIOLanguage()) && position[1])
    return position + 2;
  return position + 1;
}

char const *kivIOPrevChar(char const *start, char const *position) {
  if (!start || !position || position <= start) return start;
  int language = kivIOLanguage();
  char const *at = start;
  for (;;) {
    size_t step = (isLead(static_cast<unsigned char>(*at), language) && at + 1 < position) ? 2 : 1;
    if (at + step >= position) return at;
    at += step;
  }
}

char const *kivIOLastComponent(char const *path) {
  if (!path) return path;
  char const *separator = std::strrchr(path, '/');
  return separator ? separator + 1 : path;
}

void kivIOUpperCase(char *text) {
  if (!text) return;
  int language = kivIOLanguage();
  while (*text) {
    if (isLead(static_cast<unsigned char>(*text), language) && text[1]) {
      text += 2;
      continue;
    }
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    ++text;
  }
}
