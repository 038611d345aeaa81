// Strings: construction, the operations of KivRString and the handle.
#include <KivByteArray.h>
#include <KivCharacter.h>

#include <charconv>
#include <cstring>
#include <new>

#include "core/KivObjectInternals.h"
#include "text/KivRString.h"
#include "text/KivUnits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

unsigned short const KivRString::kEmpty[1] = {0};

namespace {

constexpr int64_t kMaxLength = INT32_MAX;

// The searches and comparisons inline the reading of their argument.
#define KIV_STRING_HOT __attribute__((flatten))

// The units of a string argument. The null object (and a handle on an object
// that is no string, whose bridges answer as the null object does) is null;
// a caller's class that implements the string methods itself is read through
// them into a copy of its own.
class Units {
 public:
  // For a KivRString, u points straight into the string's storage without a copy, so a Units must
  // not outlive the string it was made from. An argument that yields no string leaves the
  // defaults: null set, n at 0 and u on a readable terminator.
  __attribute__((always_inline)) explicit Units(KivString const &s) {
    KivBridgeToObject *t = s.getRealObj();
    if (t == nullptr) return;
    if (kivIsRealObject(t)) {
      KivRString *r = KivBridgeCore::asReal<KivRString>(static_cast<KivRObject *>(t));
      if (r == nullptr) return;
      u = r->units();
      n = r->size();
      null = false;
      return;
    }
    readHandle(s);
  }
  ~Units() {
    if (owned_ != nullptr) kivFree(owned_);
  }
  Units(Units const &) = delete;
  Units &operator=(Units const &) = delete;

  // Gives u a 0 unit to read even with no string, so compareUnits may read u[0] without a test for
  // null.
  static unsigned short const kNone[1];
  unsigned short const *u = kNone;
  int32_t n = 0;
  bool null = true;

 private:
  __attribute__((noinline)) void readHandle(KivString const &s) {
    // Cleared before the reads: an object with a length below 1, no array or no memory for the
    // copy then counts as the empty string, not as null.
    null = false;
    long len = s.length();
    unsigned short *copy = s.toCharArray();
    if (len <= 0 || copy == nullptr || len >= kMaxLength) {
      KivObject::free(copy);
      return;
    }
    // The array from toCharArray may lack a terminator (KivRString's own has none), and
    // compareUnits runs until it meets one; hence a second copy with one unit more.
    owned_ = static_cast<unsigned short *>(kivAlloc((static_cast<size_t>(len) + 1) * 2));
    if (owned_ == nullptr) {
      KivObject::free(copy);
      return;
    }
    std::memcpy(owned_, copy, static_cast<size_t>(len) * 2);
    owned_[len] = 0;
    KivObject::free(copy);
    u = owned_;
    n = static_cast<int32_t>(len);
  }

  unsigned short *owned_ = nullptr;
};

unsigned short const Units::kNone[1] = {0};

// Both texts end in a 0 unit (a at na, b at nb): compare until the units
// differ or both end. Blocks of eight units that are equal and hold no 0 are
// skipped at once.
inline int compareUnits(unsigned short const *a, int64_t na, unsigned short const *b, int64_t nb) {
  int64_t i = 0;
#if defined(__SSE2__)
  // Blocks are loaded only while eight units remain in both texts, so no load passes the end of
  // the shorter one.
  int64_t n = na < nb ? na : nb;
  __m128i const zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<__m128i const *>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<__m128i const *>(b + i));
    // The mask has two bits for each unit, so 0xFFFF means that all eight are equal. A 0 in the
    // block also stops the skipping, because the loop below must find it and end there.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) != 0xFFFF ||
        _mm_movemask_epi8(_mm_cmpeq_epi16(x, zero)) != 0)
      break;
  }
#else
  (void)na;
  (void)nb;
#endif
  // Needs no bound: at the shorter text's terminator the units either differ or are both 0. "abc"
  // against "abd" gives 99 - 100 = -1, "abc" against "ab" gives 99. Units after a 0 that both
  // texts hold at the same index are not looked at.
  for (;; ++i) {
    int x = a[i], y = b[i];
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// The first index in [from, last] that holds unit, or -1.
inline long findUnit(unsigned short const *u, long from, long last, unsigned short unit) {
  // from must not be negative. last is inclusive, so a block at i fits while i + 7 <= last; with
  // last below from nothing is read.
  long i = from;
#if defined(__SSE2__)
  __m128i const want = _mm_set1_epi16(static_cast<short>(unit));
  for (; i + 8 <= last + 1; i += 8) {
    int m = _mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const *>(u + i)), want));
    // Two mask bits stand for each unit: a first match in unit 3 sets bits 6 and 7, ctz gives 6,
    // and 6 / 2 is 3.
    if (m != 0) return i + __builtin_ctz(static_cast<unsigned>(m)) / 2;
  }
#endif
  for (; i <= last; ++i)
    if (u[i] == unit) return i;
  return -1;
}

// Makes an empty handle the first holder of a new string.
inline void adoptNew(KivString &handle, KivRString *s) {
  if (s != nullptr) KivObjectInternals::adoptFresh(handle, s);
}

KivString fromBytes(char const *text, size_t n) { return KivString(text, 0, static_cast<long>(n)); }

// The digits of v in a radix; see KivString::valueOf (v, radix).
KivString radixText(int64_t v, long radix) {
  if (radix < 2 || radix > 36) radix = 10;
  char buf[72];
  size_t n = 0;
  // Unsigned, so that negating the most negative value does not overflow. Only radix 10 writes a
  // minus sign; in the others a negative value shows its 64-bit two's complement, so -1 in radix
  // 16 becomes 0xFFFFFFFFFFFFFFFF.
  uint64_t magnitude = static_cast<uint64_t>(v);
  if (radix == 8) {
    buf[n++] = '0';
  } else if (radix == 10 && v < 0) {
    buf[n++] = '-';
    magnitude = 0 - magnitude;
  } else if (radix == 16) {
    buf[n++] = '0';
    buf[n++] = 'x';
    // A negative value's two's complement always has sixteen hexadecimal
    // digits, so the filling with 'F' to sixteen never adds any.
  }
  char digits[64];
  size_t d = 0;
  // Digits come out lowest first and are reversed below. The test at the end lets 0 yield one
  // digit, so 0 in radix 8 is "00", and 255 in radix 16 is "0xFF".
  do {
    unsigned r = static_cast<unsigned>(magnitude % static_cast<uint64_t>(radix));
    digits[d++] = static_cast<char>(r <= 9 ? '0' + r : 'A' + (r - 10));
    magnitude /= static_cast<uint64_t>(radix);
  } while (magnitude != 0);
  while (d > 0) buf[n++] = digits[--d];
  return fromBytes(buf, n);
}

template <class T>
KivString decimalText(T v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return fromBytes(buf, static_cast<size_t>(r.ptr - buf));
}

KivString scientificText(double v, int precision) {
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
  return fromBytes(buf, static_cast<size_t>(r.ptr - buf));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction.

KivRString::KivRString() : _characters(nullptr), _length(0) {}

// Frees nothing: the units lie in the object's own block, see _allocUnits.
KivRString::~KivRString() {
  _characters = nullptr;
  _length = 0;
}

// Puts object and units into one block: a length of 3 takes sizeof(KivRString) + 8 bytes, the last
// unit being the terminator. The result reads as empty until the caller has filled the units,
// written the 0 at [length] and set _length; the units after the first are not initialised. A
// length out of range or a failed allocation gives null.
KivRString *KivRString::_allocUnits(int64_t length) {
  if (length < 0 || length > kMaxLength) return nullptr;
  size_t bytes = sizeof(KivRString) + (static_cast<size_t>(length) + 1) * sizeof(unsigned short);
  void *block = kivAlloc(bytes);
  if (block == nullptr) return nullptr;
  KivRString *s = new (block) KivRString();
  s->_characters =
      reinterpret_cast<unsigned short *>(static_cast<char *>(block) + sizeof(KivRString));
  s->_characters[0] = 0;
  return s;
}

KivRString *KivRString::_allocRString(long length) { return _allocUnits(length); }

KivRString *KivRString::newString(signed char *text, long offset, long count) {
  return newString(text, offset, count, nullptr);
}

KivRString *KivRString::newString(signed char *text, long offset, long count,
                                  KivRPooledMemoryAllocator *) {
  // A negative offset means 0, a count of -1 means up to the first 0 byte from the offset on, and
  // other counts below 1 give the empty string. A positive count is taken as it is, 0 bytes
  // included, so that many bytes must be readable.
  int64_t off = offset < 0 ? 0 : offset;
  int64_t n = count;
  if (count == -1)
    n = text == nullptr
            ? 0
            : static_cast<int64_t>(std::strlen(reinterpret_cast<char const *>(text) + off));
  if (text == nullptr || text[0] == 0 || n < 1) return _allocUnits(0);
  KivRString *s = _allocUnits(n);
  if (s == nullptr) return nullptr;
  // Read as unsigned, so a byte of 0xE9 becomes unit 0x00E9 and not 0xFFE9.
  unsigned char const *src = reinterpret_cast<unsigned char const *>(text) + off;
  unsigned short *dst = s->_characters;
  for (int64_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  s->_length = static_cast<int32_t>(n);
  return s;
}

KivRString *KivRString::newString(unsigned short *text, long offset, long count,
                                  KivRPooledMemoryAllocator *) {
  int64_t off = offset < 0 ? 0 : offset;
  int64_t n = count;
  if (count == -1) {
    n = 0;
    if (text != nullptr)
      while (text[off + n] != 0) ++n;
  }
  if (text == nullptr || text[0] == 0 || n < 1) return _allocUnits(0);
  return fromUnits(text + off, n);
}

KivRString *KivRString::fromUnits(unsigned short const *units, int64_t length) {
  KivRString *s = _allocUnits(length);
  if (s == nullptr) return nullptr;
  if (length > 0) std::memcpy(s->_characters, units, static_cast<size_t>(length) * 2);
  s->_characters[length] = 0;
  s->_length = static_cast<int32_t>(length);
  return s;
}

KivRString *KivRString::joined(unsigned short const *a, int64_t na, unsigned short const *b,
                               int64_t nb) {
  // The sum is formed in 64 bits, so two long texts cannot wrap to a small size; _allocUnits
  // refuses the length instead.
  KivRString *s = _allocUnits(na + nb);
  if (s == nullptr) return nullptr;
  std::memcpy(s->_characters, a, static_cast<size_t>(na) * 2);
  std::memcpy(s->_characters + na, b, static_cast<size_t>(nb) * 2);
  s->_characters[na + nb] = 0;
  s->_length = static_cast<int32_t>(na + nb);
  return s;
}

void KivRString::freeString(KivRString *&string) {
  if (string == nullptr) return;
  string->_characters = nullptr;
  string->_length = 0;
  delete string;
  string = nullptr;
}

void KivRString::init() {}
void KivRString::destroy() {}

// ---------------------------------------------------------------------------
// Base methods.

KivObject KivRString::createAnother() { return KivObject(new KivRString()); }
KivString KivRString::toString() { return kivStringWrap(this); }
long KivRString::getKivClassID() { return kivClassString; }
int KivRString::isOfType(long classID) {
  return classID == kivClassString ? 1 : KivRObject::isOfType(classID);
}
KivObject *KivRString::newBridge() { return new KivString(static_cast<KivBridgeToObject *>(this)); }

KIV_STRING_HOT int KivRString::equals(KivObject const &other) {
  KivBridgeToObject *t = other.getRealObj();
  if (t == nullptr) return 0;
  if (kivIsRealObject(t)) {
    KivRObject *r = static_cast<KivRObject *>(t);
    if (r == this) return 1;
    KivRString *s = KivBridgeCore::asReal<KivRString>(r);
    if (s != nullptr) {
      // A subclass with a class id of its own is not equal, whatever its text.
      if (s->getKivClassID() != kivClassString) return 0;
      return s->_length == _length && kivUnitsMatch(s->units(), units(), _length);
    }
  } else if (other.getRealKivObj() == this) {
    return 1;
  }
  if (other.getKivClassID() != kivClassString) return 0;
  KivString as(other);
  Units o(as);
  if (o.null) return 0;
  return o.n == _length && kivUnitsMatch(o.u, units(), _length);
}

int KivRString::equals(KivString const &other) {
  return equals(static_cast<KivObject const &>(other));
}

// ---------------------------------------------------------------------------
// Reading.

long KivRString::length() { return _length; }

unsigned short KivRString::charAt(long index) {
  if (index < 0 || index >= _length) return 0xFFFF;
  return _characters[index];
}

KIV_STRING_HOT int KivRString::compareTo(KivString const &other) {
  Units o(other);
  // Null sorts after every string, the empty one included.
  if (o.null) return -1;
  return compareUnits(units(), _length, o.u, o.n);
}

int KivRString::compareTo(KivRString const &other) {
  // With one side empty the answer is plain -1 or 1, where the handle version gives a difference:
  // "" against "a" is -1 here and 0 - 97 = -97 there.
  if (_length == 0 || other._length == 0) {
    if (_length == other._length) return 0;
    return _length < other._length ? -1 : 1;
  }
  return compareUnits(units(), _length, other.units(), other._length);
}

int KivRString::compareTo(signed char *text) {
  bool noText = text == nullptr || text[0] == 0;
  if (noText) return _length != 0 ? 1 : 0;
  unsigned short const *u = units();
  for (;; ++u, ++text) {
    int x = *u, y = *text;  // the byte sign-extended
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// h := h x 37 + c over every unit (fewer than 16), or h := h x 39 + c over
// the units at 0, skip, 2 x skip, ... (skip = length / 8, at most twelve of
// them), in wrapping 32-bit arithmetic.
long KivRString::hashCode() {
  int32_t n = _length;
  if (n < 1) return 0;
  unsigned short const *u = _characters;
  uint32_t h = 0;
  if (n < 16) {
    // "ab" gives 97 x 37 + 98 = 3687.
    for (int32_t i = 0; i < n; ++i) h = h * 37u + u[i];
  } else {
    // In 64 bits: the position after the last sample may pass INT32_MAX.
    int64_t const skip = n / 8;
    // n is at least 16, so skip is at least 2 and the loop advances. At length 23 skip is 2 and
    // twelve units are read; texts that differ only between the samples share a hash.
    for (int64_t i = 0; i < n; i += skip) h = h * 39u + u[i];
  }
  return static_cast<int32_t>(h);
}

long KivRString::indexOf(unsigned short unit, long from) {
  if (from >= _length) return -1;
  if (from < 0) from = 0;
  return findUnit(_characters, from, static_cast<long>(_length) - 1, unit);
}

long KivRString::indexOf(unsigned short unit) { return indexOf(unit, 0); }

KIV_STRING_HOT long KivRString::indexOf(KivString const &other, long from) {
  Units o(other);
  if (o.null) return -1;
  if (from >= _length) return -1;
  if (from < 0) from = 0;
  // An empty other is not found here, though lastIndexOf does find it.
  if (o.n == 0) return -1;
  unsigned short const *u = _characters;
  unsigned short first = o.u[0];
  // The last start at which other still fits; negative when other is longer, and the loop is then
  // not entered.
  long last = static_cast<long>(_length) - o.n;
  for (long i = from; i <= last; ++i) {
    // Jumps to the next place holding the first unit, then compares the rest from k = 1. For "abc"
    // in "ababc" last is 2: index 0 fails at k = 2, the search resumes at 1, and index 2 matches.
    i = findUnit(u, i, last, first);
    if (i < 0) break;
    int32_t k = 1;
    while (k < o.n && u[i + k] == o.u[k]) ++k;
    if (k == o.n) return i;
  }
  return -1;
}

long KivRString::indexOf(KivString const &other) { return indexOf(other, 0); }

long KivRString::lastIndexOf(unsigned short unit, long from) {
  if (from >= _length) from = static_cast<long>(_length) - 1;
  if (from < 0) return -1;
  unsigned short const *u = _characters;
  for (long i = from; i >= 0; --i)
    if (u[i] == unit) return i;
  return -1;
}

long KivRString::lastIndexOf(unsigned short unit) {
  return lastIndexOf(unit, static_cast<long>(_length) - 1);
}

KIV_STRING_HOT long KivRString::lastIndexOf(KivString const &other, long from) {
  Units o(other);
  if (o.null || from < 0) return -1;
  long top = static_cast<long>(_length) - o.n;
  // Starts at the last place where other fits, so u[i + tail] stays inside the string. For "ab" in
  // "abcab" the start 5 becomes 3, which matches.
  if (from > top) from = top;
  // An empty other matches where the search starts: in "abc" that is 3 by default.
  if (o.n == 0) return from;
  if (from < 0) return -1;  // other is longer than this string
  unsigned short const *u = _characters;
  int32_t tail = o.n - 1;
  unsigned short lastUnit = o.u[tail];
  for (long i = from; i >= 0; --i) {
    if (u[i + tail] != lastUnit) continue;
    long k = tail - 1;
    while (k >= 0 && u[i + k] == o.u[k]) --k;
    if (k < 0) return i;
  }
  return -1;
}

long KivRString::lastIndexOf(KivString const &other) { return lastIndexOf(other, _length); }

KIV_STRING_HOT int KivRString::regionMatches(int ignoreCase, long toffset, KivString const &other,
                                             long ooffset, long len) {
  Units o(other);
  if (o.null || ooffset < 0 || toffset < 0 || len < 1) return 0;
  // Subtracts instead of adding toffset + len, which could overflow. With 5 units and len 3,
  // toffset may be at most 2; the next line keeps the same rule for other.
  if (toffset > static_cast<int64_t>(_length) - len) return 0;
  if (ooffset > static_cast<int64_t>(o.n) - len) return 0;
  unsigned short const *a = _characters + toffset;
  unsigned short const *b = o.u + ooffset;
  for (long i = 0; i < len; ++i) {
    unsigned short x = a[i], y = b[i];
    if (x == y) continue;
    if (!ignoreCase) return 0;
    // Folds both to upper case and, if these still differ, folds the results to lower case, so
    // units whose capitals differ can still match. The folding is unit for unit; the "SS" of
    // toUpperCase plays no part here.
    unsigned short ux = KivCharacter::toUpperCase(x), uy = KivCharacter::toUpperCase(y);
    if (ux == uy) continue;
    if (KivCharacter::toLowerCase(ux) != KivCharacter::toLowerCase(uy)) return 0;
  }
  return 1;
}

int KivRString::regionMatches(long toffset, KivString const &other, long ooffset, long len) {
  return regionMatches(0, toffset, other, ooffset, len);
}

int KivRString::equalsIgnoreCase(KivString const &other) {
  Units o(other);
  // regionMatches looks at no more than the given length, so without this test "ab" would match
  // "abc".
  if (o.null || o.n != _length) return 0;
  return regionMatches(1, 0, other, 0, _length);
}

KIV_STRING_HOT int KivRString::startsWith(KivString const &prefix, long offset) {
  Units p(prefix);
  if (p.null || offset < 0 || p.n == 0) return 0;
  if (offset > static_cast<int64_t>(_length) - p.n) return 0;
  return kivUnitsMatch(_characters + offset, p.u, p.n);
}

int KivRString::startsWith(KivString const &prefix) { return startsWith(prefix, 0); }

int KivRString::endsWith(KivString const &suffix) {
  Units s(suffix);
  if (s.null || s.n == 0) return 0;
  // A suffix longer than the string makes the offset negative, which startsWith rejects. For
  // ".txt" on "notes.txt" the offset is 9 - 4 = 5.
  return startsWith(suffix, static_cast<long>(_length) - s.n);
}

// ---------------------------------------------------------------------------
// Copies out.

void KivRString::getChars(long srcBegin, long srcEnd, unsigned short *dst, long dstBegin) {
  if (srcEnd > _length) srcEnd = _length;
  if (srcBegin < 0 || srcEnd <= srcBegin) return;
  std::memcpy(dst + dstBegin, _characters + srcBegin,
              static_cast<size_t>(srcEnd - srcBegin) * sizeof(unsigned short));
}

void KivRString::getBytes(long srcBegin, long srcEnd, signed char *dst, long dstBegin) {
  // An empty string or range, or a negative begin, still writes one 0 byte, so dst needs room for
  // it.
  if (_characters == nullptr || _characters[0] == 0 || _length == 0 || srcBegin == srcEnd ||
      srcBegin < 0) {
    dst[dstBegin] = 0;
    return;
  }
  if (srcBegin > srcEnd) return;
  signed char *out = dst + dstBegin;
  for (long i = srcBegin; i < srcEnd; ++i) {
    // In this loop a 0 byte is added only when the range runs past the string's end: on "abc", 1
    // to 10 writes b, c, 0, while 0 to 2 writes just a, b.
    if (i >= _length) {
      *out = 0;
      return;
    }
    *out++ = static_cast<signed char>(_characters[i] & 0xFF);
  }
}

KivByteArray KivRString::getBytes() {
  if (_length == 0) return KivByteArray(static_cast<signed char *>(nullptr));
  // Two bytes for each unit, though one is filled: the zeroed second half leaves a 0 after the
  // text.
  size_t bytes = static_cast<size_t>(_length) * 2;
  signed char *block = static_cast<signed char *>(kivAlloc(bytes));
  if (block == nullptr) return KivByteArray();
  std::memset(block, 0, bytes);
  for (int32_t i = 0; i < _length; ++i) block[i] = static_cast<signed char>(_characters[i] & 0xFF);
  return KivByteArray(block);
}

KivByteArray KivRString::getBytes(KivString const &) { return getBytes(); }

// The array has no terminator, so the receiver needs length() with it, and has to release it, as
// Units does with KivObject::free.
unsigned short *KivRString::toCharArray() {
  size_t bytes = static_cast<size_t>(_length) * sizeof(unsigned short);
  unsigned short *block = static_cast<unsigned short *>(kivAlloc(bytes));
  if (block != nullptr && bytes != 0) std::memcpy(block, _characters, bytes);
  return block;
}

// ---------------------------------------------------------------------------
// New strings.

KivString KivRString::concat(KivString const &other) {
  Units o(other);
  if (o.null || o.n == 0) return kivStringWrap(this);
  return kivStringWrap(joined(units(), _length, o.u, o.n));
}

KivString KivRString::operator+(KivString const &other) { return concat(other); }

KivString KivRString::substring(long begin, long end) {
  // The end is exclusive, and -1 stands for the string's length. A range outside the string gives
  // the null object, while begin == end inside it gives an empty string. 1 to 3 of "hello" is
  // "el".
  if (end == -1) end = _length;
  if (begin < 0 || end > _length || begin > end) return KivString();
  if (begin == 0 && end == _length) return kivStringWrap(this);
  return kivStringWrap(fromUnits(units() + begin, end - begin));
}

KivString KivRString::substring(long begin) { return substring(begin, _length); }

KivString KivRString::replace(unsigned short oldUnit, unsigned short newUnit) {
  if (oldUnit == newUnit) return kivStringWrap(this);
  long first = indexOf(oldUnit, 0);
  if (first < 0) return kivStringWrap(this);
  KivRString *s = fromUnits(_characters, _length);
  if (s == nullptr) return KivString();
  for (int32_t i = static_cast<int32_t>(first); i < _length; ++i)
    if (s->_characters[i] == oldUnit) s->_characters[i] = newUnit;
  return kivStringWrap(s);
}

KivString KivRString::toLowerCase() {
  KivRString *s = fromUnits(units(), _length);
  if (s == nullptr) return KivString();
  for (int32_t i = 0; i < _length; ++i)
    s->_characters[i] = KivCharacter::toLowerCase(s->_characters[i]);
  return kivStringWrap(s);
}

KivString KivRString::toLowerCase(KivString const &) { return toLowerCase(); }

KivString KivRString::toUpperCase() {
  // Each 0x00DF turns into two units, so they are counted first to size the new string: a text of
  // 6 units with one of them becomes 7 long.
  int64_t sharp = 0;
  for (int32_t i = 0; i < _length; ++i)
    if (_characters[i] == 0x00DF) ++sharp;
  KivRString *s = _allocUnits(_length + sharp);
  if (s == nullptr) return KivString();
  unsigned short *out = s->_characters;
  for (int32_t i = 0; i < _length; ++i) {
    unsigned short c = _characters[i];
    if (c == 0x00DF) {
      *out++ = 'S';
      *out++ = 'S';
    } else {
      *out++ = KivCharacter::toUpperCase(c);
    }
  }
  *out = 0;
  s->_length = static_cast<int32_t>(_length + sharp);
  return kivStringWrap(s);
}

KivString KivRString::toUpperCase(KivString const &) { return toUpperCase(); }

KivString KivRString::trim() {
  // Drops the units up to 0x20 at both ends. Text made of such units alone leaves start == end,
  // and substring then gives an empty string. For " ab " start is 1 and end is 3.
  int32_t start = 0, end = _length;
  while (start < end && _characters[start] <= 0x20) ++start;
  while (start < end && _characters[end - 1] <= 0x20) --end;
  if (start == 0 && end == _length) return kivStringWrap(this);
  return substring(start, end);
}

// ---------------------------------------------------------------------------
// The handle.

KivString::KivString(char const *text) : KivString() {
  // newString turns null text into an empty string, so this handle is on a real string unless the
  // allocation fails.
  adoptNew(*this,
           KivRString::newString(reinterpret_cast<signed char *>(const_cast<char *>(text)), 0, -1));
}
KivString::KivString(signed char *text) : KivString() {
  adoptNew(*this, KivRString::newString(text, 0, -1));
}
KivString::KivString(char const *text, long offset, long count) : KivString() {
  adoptNew(*this, KivRString::newString(reinterpret_cast<signed char *>(const_cast<char *>(text)),
                                        offset, count));
}
KivString::KivString(signed char *text, long offset, long count) : KivString() {
  adoptNew(*this, KivRString::newString(text, offset, count));
}
KivString::KivString(unsigned short *text) : KivString() {
  adoptNew(*this, KivRString::newString(text, 0, -1, nullptr));
}
KivString::KivString(unsigned short *text, long offset, long count) : KivString() {
  adoptNew(*this, KivRString::newString(text, offset, count, nullptr));
}

KivString KivString::valueOf(unsigned short c) {
  // 0 gives an empty string, not a string holding one 0 unit.
  return kivStringWrap(KivRString::fromUnits(&c, c == 0 ? 0 : 1));
}
// Takes 32 bits: where long is 64 bits wide, 4294967297 prints as 1.
KivString KivString::valueOf(long v) { return decimalText(static_cast<int32_t>(v)); }
// The int is a truth value: 5 gives "1".
KivString KivString::valueOf(int b) { return KivString(b != 0 ? "1" : "0"); }
KivString KivString::valueOf(float f) { return scientificText(static_cast<double>(f), 7); }
KivString KivString::valueOf(double d) { return scientificText(d, 17); }
KivString KivString::valueOf(long long v) { return radixText(v, 10); }
KivString KivString::valueOf(long v, long radix) {
  return radixText(static_cast<int32_t>(v), radix);
}
KivString KivString::valueOf(long long v, long radix) { return radixText(v, radix); }

KIV_BRIDGE_DEFINE(KivString)
