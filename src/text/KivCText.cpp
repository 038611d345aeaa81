#include <KivCText.h>

#include <cstring>

long KivStrLen(signed char *s) {
  return s ? static_cast<long>(std::strlen(reinterpret_cast<char const *>(s))) : 0;
}

long KivWStrLen(unsigned short *s) {
  if (!s) return 0;
  unsigned short const *p = s;
  while (*p) ++p;
  return static_cast<long>(p - s);
}

int KivStrEquals(signed char *a, signed char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(reinterpret_cast<char const *>(a), reinterpret_cast<char const *>(b)) == 0;
}
