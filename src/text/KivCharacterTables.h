// The packed character tables (generated into KivCharTables.cpp by
// tools/generators/chartables.py) and the property-word layout.
//
// Property of c: gKivCharA[gKivCharY[gKivCharX[c >> 6] * 32 + ((c >> 1) & 31)] + (c & 1)]
#ifndef KIV_TEXT_KIVCHARACTERTABLES_H
#define KIV_TEXT_KIVCHARACTERTABLES_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>

// Case forms of the characters that carry KIV_CHAR_SIDE_TABLE; sorted by c.
// A form equal to c means the character has none.
struct KivCharCaseEntry {
  uint16_t c;
  uint16_t upper;
  uint16_t lower;
};

KIV_INTERNAL extern const uint8_t gKivCharX[1024];
KIV_INTERNAL extern const uint16_t gKivCharY[];
KIV_INTERNAL extern const size_t gKivCharYCount;
KIV_INTERNAL extern const uint32_t gKivCharA[];
KIV_INTERNAL extern const size_t gKivCharACount;
KIV_INTERNAL extern const KivCharCaseEntry gKivCharCase[];
KIV_INTERNAL extern const size_t gKivCharCaseCount;

enum : uint32_t {
  KIV_CHAR_CATEGORY_MASK = 0x1F,
  KIV_CHAR_DIGIT_SHIFT = 9,
  KIV_CHAR_RADIX_LETTER = 3u << 14,
  KIV_CHAR_KIND_SHIFT = 16,
  KIV_CHAR_KIND_MASK = 7,
  KIV_CHAR_KIND_WHITESPACE = 4,
  KIV_CHAR_SIDE_TABLE = 1u << 19,
  KIV_CHAR_HAS_UPPER = 1u << 20,
  KIV_CHAR_HAS_LOWER = 1u << 21,
  KIV_CHAR_OFFSET_SHIFT = 22,
};

inline uint32_t kivCharGetProperty(unsigned short c) {
  return gKivCharA[gKivCharY[gKivCharX[c >> 6] * 32u + ((c >> 1) & 31u)] + (c & 1u)];
}

// The signed case offset of a property word.
inline int32_t kivCharGetCaseOffset(uint32_t p) {
  return static_cast<int32_t>(p) >> KIV_CHAR_OFFSET_SHIFT;
}

#endif
