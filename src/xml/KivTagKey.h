// Names of the tag dictionary as look-up keys: the name hash and the view of
// a name (a string's units or 8-bit text), inline for the look-up paths.
#ifndef KIV_XML_KIVTAGKEY_H
#define KIV_XML_KIVTAGKEY_H

#include <cstdint>
#include <cstring>

// A name to look up: a string's units, or 8-bit text (text set), with its
// hash.
struct KivTagKeyView {
  uint32_t hash;
  int32_t length;
  unsigned short const *units;
  unsigned char const *text;
};

// The hash: eight units at a time, as two 64-bit words (units u[i] ..
// u[i + 3] from the low bits up), folded in by one 64 x 64 -> 128-bit
// multiply. 8-bit text hashes as its bytes widened to units, so both forms
// of a name agree.
inline constexpr uint64_t kKivTagHashA = 0xa0761d6478bd642full;
inline constexpr uint64_t kKivTagHashB = 0xe7037ed1a0b428dbull;
inline constexpr uint64_t kKivTagHashC = 0x8ebc6af09c88c6e3ull;

inline uint64_t kivTagHashMix(uint64_t a, uint64_t b) {
  unsigned __int128 const r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t kivTagHashStart(int32_t n) {
  return kivTagHashMix(static_cast<uint64_t>(static_cast<uint32_t>(n)) ^ kKivTagHashA,
                       kKivTagHashB);
}

inline uint64_t kivTagHashStep(uint64_t h, uint64_t w0, uint64_t w1) {
  return kivTagHashMix(w0 ^ kKivTagHashB ^ h, w1 ^ kKivTagHashC);
}

inline uint32_t kivTagHashEnd(uint64_t h) {
  h = kivTagHashMix(h ^ kKivTagHashA, kKivTagHashC);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// k (0..4) units as one word.
inline uint64_t kivTagHashLoad(unsigned short const *u, int32_t k) {
  uint64_t w = 0;
  if (k >= 4) {
    std::memcpy(&w, u, sizeof w);
    return w;
  }
  if (k >= 2) {
    uint32_t v;
    std::memcpy(&v, u, sizeof v);
    w = v;
  }
  if (k & 1) {
    uint16_t v;
    std::memcpy(&v, u + k - 1, sizeof v);
    w |= static_cast<uint64_t>(v) << (16 * (k - 1));
  }
  return w;
}

// k (0..4) bytes as one word of units: each byte into the low byte of its
// own 16-bit lane.
inline uint64_t kivTagHashLoad(unsigned char const *t, int32_t k) {
  if (k >= 4) {
    uint32_t v;
    std::memcpy(&v, t, sizeof v);
    return static_cast<uint64_t>(v & 0xFFu) | static_cast<uint64_t>(v & 0xFF00u) << 8 |
           static_cast<uint64_t>(v & 0xFF0000u) << 16 |
           static_cast<uint64_t>(v & 0xFF000000u) << 24;
  }
  uint64_t w = 0;
  for (int32_t i = 0; i < k; ++i) w |= static_cast<uint64_t>(t[i]) << (16 * i);
  return w;
}
#else
template <class U>
inline uint64_t kivTagHashLoad(U const *u, int32_t k) {
  uint64_t w = 0;
  for (int32_t i = 0; i < k && i < 4; ++i) w |= static_cast<uint64_t>(u[i]) << (16 * i);
  return w;
}
#endif

template <class U>
inline uint32_t kivTagHashRun(U const *u, int32_t n) {
  uint64_t h = kivTagHashStart(n);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    h = kivTagHashStep(h, kivTagHashLoad(u + i, 4), kivTagHashLoad(u + i + 4, 4));
  int32_t const rest = n - i;
  if (rest > 0) {
    int32_t const first = rest < 4 ? rest : 4;
    h = kivTagHashStep(h, kivTagHashLoad(u + i, first),
                       rest > 4 ? kivTagHashLoad(u + i + 4, rest - 4) : 0);
  }
  return kivTagHashEnd(h);
}

// The hash of a name; 8-bit text hashes as its bytes widened to units.
inline uint32_t kivTagHash(unsigned short const *units, int32_t length) {
  return kivTagHashRun(units, length);
}
inline uint32_t kivTagHash(unsigned char const *text, int32_t length) {
  return kivTagHashRun(text, length);
}

#endif
