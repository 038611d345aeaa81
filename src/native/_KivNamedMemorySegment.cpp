// Segment names, checked before any system call sees them.
#include "native/_KivNamedMemorySegment.h"

#include <cstring>

KivSegmentResult kivSegmentName(char const *name, char *out) {
  if (!name || !out) return KIV_SEGMENT_FAILED;
  if (*name == '/') ++name;
  size_t n = 0;
  for (char const *p = name; *p; ++p, ++n) {
    char c = *p;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-';
    if (!ok || n >= KIV_SEGMENT_NAME_MAX - 1) return KIV_SEGMENT_FAILED;
  }
  if (n == 0 || (n <= 2 && name[0] == '.' && (n == 1 || name[1] == '.'))) return KIV_SEGMENT_FAILED;
  out[0] = '/';
  std::memcpy(out + 1, name, n + 1);
  return KIV_SEGMENT_OK;
}
