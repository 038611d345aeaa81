#include <KivB64.h>
#include <KivMemory.h>

#include <cstdint>
#include <cstring>

#include "text/KivB64Internals.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kPad = 0x40;
constexpr uint8_t kBad = 0x80;

// Pairs of output characters for every 12-bit value, so that each group of
// three bytes takes two look-ups.
// Built at compile time, so calls made during static start-up find them.
struct EncodeTable {
  unsigned char pair[4096][2] = {};
  constexpr EncodeTable() {
    for (unsigned v = 0; v < 4096; ++v) {
      pair[v][0] = static_cast<unsigned char>(kAlphabet[v >> 6]);
      pair[v][1] = static_cast<unsigned char>(kAlphabet[v & 63]);
    }
  }
};

struct DecodeTable {
  uint8_t value[256] = {};
  constexpr DecodeTable() {
    for (unsigned i = 0; i < 256; ++i) value[i] = kBad;
    for (unsigned i = 0; i < 64; ++i)
      value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    value[static_cast<unsigned char>('=')] = kPad;
  }
};

// For each of the four positions of a group, what a character adds to the
// group's three output bytes, laid out as they sit in memory (a fourth byte,
// never kept, takes the refusal mark of a pad or a foreign character).
constexpr unsigned kByteShift(unsigned i) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return 24 - 8 * i;
#else
  return 8 * i;
#endif
}
constexpr uint32_t kNotData = uint32_t{0x80} << kByteShift(3);

struct GroupTable {
  uint32_t part[4][256] = {};
  constexpr GroupTable() {
    DecodeTable values;
    for (unsigned ch = 0; ch < 256; ++ch) {
      uint32_t v = values.value[ch];
      if (v >= 64) {
        for (auto &row : part) row[ch] = kNotData;
        continue;
      }
      part[0][ch] = (v << 2) << kByteShift(0);
      part[1][ch] = ((v >> 4) << kByteShift(0)) | (((v & 15) << 4) << kByteShift(1));
      part[2][ch] = ((v >> 2) << kByteShift(1)) | (((v & 3) << 6) << kByteShift(2));
      part[3][ch] = v << kByteShift(2);
    }
  }
};

constexpr EncodeTable kEncode;
constexpr DecodeTable kDecode;
constexpr GroupTable kGroup;

}  // namespace

size_t kivB64Encode(unsigned char const *in, size_t n, unsigned char *out) {
  unsigned char const *src = in;
  size_t whole = n / 3;
  unsigned char *d = out;
  for (size_t g = 0; g < whole; ++g, src += 3, d += 4) {
    uint32_t v = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
    std::memcpy(d, kEncode.pair[v >> 12], 2);
    std::memcpy(d + 2, kEncode.pair[v & 0xFFF], 2);
  }
  size_t rest = n % 3;
  if (rest) {
    uint32_t v = uint32_t{src[0]} << 16;
    if (rest == 2) v |= uint32_t{src[1]} << 8;
    d[0] = static_cast<unsigned char>(kAlphabet[v >> 18]);
    d[1] = static_cast<unsigned char>(kAlphabet[(v >> 12) & 63]);
    d[2] = rest == 2 ? static_cast<unsigned char>(kAlphabet[(v >> 6) & 63]) : '=';
    d[3] = '=';
    d += 4;
  }
  return static_cast<size_t>(d - out);
}

long KivToB64(signed char *in, long n, signed char *&out) {
  out = nullptr;
  if (!in || n <= 0) return 0;
  uint64_t groups = (static_cast<uint64_t>(n) + 2) / 3;
  if (groups > INT32_MAX / 4) return -1;
  size_t count = static_cast<size_t>(groups * 4);
  unsigned char *dst = static_cast<unsigned char *>(kivAlloc(count));
  if (!dst) return -1;
  kivB64Encode(reinterpret_cast<unsigned char const *>(in), static_cast<size_t>(n), dst);
  out = reinterpret_cast<signed char *>(dst);
  return static_cast<long>(count);
}

long KivFromB64(signed char *in, long n, signed char *&out) {
  out = nullptr;
  if (!in || n <= 0) return 0;
  if (n % 4 != 0 || static_cast<uint64_t>(n) / 4 * 3 > INT32_MAX) return -1;
  unsigned char *dst = static_cast<unsigned char *>(kivAlloc(static_cast<size_t>(n)));
  if (!dst) return -1;

  unsigned char const *src = reinterpret_cast<unsigned char const *>(in);
  unsigned char const *end = src + n;
  unsigned char *d = dst;
  for (; src != end; src += 4) {
    uint32_t word = kGroup.part[0][src[0]] | kGroup.part[1][src[1]] | kGroup.part[2][src[2]] |
                    kGroup.part[3][src[3]];
    if (!(word & kNotData)) {
      // Four bytes stored, three kept: the buffer of n bytes always has room
      // for the spare one (3 per group written, 4 per group read).
      std::memcpy(d, &word, 4);
      d += 3;
      continue;
    }
    uint32_t a = kDecode.value[src[0]], b = kDecode.value[src[1]];
    uint32_t c = kDecode.value[src[2]], e = kDecode.value[src[3]];
    // A padded group: "xx==" keeps one byte, "xxx=" two.
    if ((a | b) >= 64 || e != kPad || c == kBad) {
      kivFree(dst);
      return -1;
    }
    uint32_t v = (a << 18) | (b << 12) | ((c & 63) << 6);
    *d++ = static_cast<unsigned char>(v >> 16);
    if (c != kPad) *d++ = static_cast<unsigned char>(v >> 8);
  }
  out = reinterpret_cast<signed char *>(dst);
  return static_cast<long>(d - dst);
}
