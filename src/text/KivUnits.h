// Runs of 16-bit code units: the one equality test that strings and the tag
// dictionary's look-ups share.
#ifndef KIV_TEXT_KIVUNITS_H
#define KIV_TEXT_KIVUNITS_H

#include <cstdint>
#include <cstring>

// Four units from u + i as one word (any alignment).
inline uint64_t kivUnitsLoad(unsigned short const *u, int64_t i) {
  uint64_t w;
  std::memcpy(&w, u + i, sizeof w);
  return w;
}

// True when the n units of a and b are equal (always for n <= 0). Short runs
// (names, mostly) go eight units a step, then the last four (which may
// overlap units already compared); long runs go to memcmp.
inline bool kivUnitsMatch(unsigned short const *a, unsigned short const *b, int64_t n) {
  if (n < 4) {
    for (int64_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  if (n > 64) return std::memcmp(a, b, static_cast<size_t>(n) * sizeof(unsigned short)) == 0;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (((kivUnitsLoad(a, i) ^ kivUnitsLoad(b, i)) |
         (kivUnitsLoad(a, i + 4) ^ kivUnitsLoad(b, i + 4))) != 0)
      return false;
  if (i + 4 <= n) {
    if (kivUnitsLoad(a, i) != kivUnitsLoad(b, i)) return false;
    i += 4;
  }
  return i == n || kivUnitsLoad(a, n - 4) == kivUnitsLoad(b, n - 4);
}

#endif
