// String buffers.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "text/KivRString.h"
#include "text/KivRStringBuffer.h"

namespace {

constexpr int64_t kMaxLength = INT32_MAX;

unsigned short *allocUnits(int64_t units) {
  return static_cast<unsigned short *>(
      kivAlloc(static_cast<size_t>(units) * sizeof(unsigned short)));
}

// Prints the value as unsigned, so append(int) of -1 adds 4294967295.
KivString decimal(uint32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return KivString(buf, 0, static_cast<long>(r.ptr - buf));
}

}  // namespace

KivRStringBuffer::~KivRStringBuffer() {
  // Unlike a KivRString, a buffer keeps its units in a block of their own, which it owns.
  kivFree(_characters);
  _characters = nullptr;
}

// A new empty buffer; the text is not carried over.
KivObject KivRStringBuffer::createAnother() { return KivObject(new KivRStringBuffer()); }

KivString KivRStringBuffer::toString() {
  // An empty buffer gives the null object, not an empty string. Otherwise the units are copied, so
  // later edits leave the string as it was.
  if (_length == 0) return KivString();
  return KivString(_characters, 0, _length);
}

KivStringBuffer KivRStringBuffer::self() {
  return KivStringBuffer(static_cast<KivBridgeToObject *>(this));
}

// Moves the text to a new block and keeps its first keep units; keep must not exceed the new size.
// The old block is freed only after the copy, and on failure nothing has changed, so callers can
// just stop.
bool KivRStringBuffer::resize(int64_t units, int64_t keep) {
  unsigned short *storage = allocUnits(units);
  if (storage == nullptr) return false;
  if (keep > 0)
    std::memcpy(storage, _characters, static_cast<size_t>(keep) * sizeof(unsigned short));
  // The zeros supply the terminator and the units that setLength adds.
  std::fill(storage + keep, storage + units, 0);
  kivFree(_characters);
  _characters = storage;
  _capacity = units;
  return true;
}

// The growth rule: when the new length and its terminator do not fit, the
// storage becomes twice the new length.
template <class Unit>
void KivRStringBuffer::appendUnits(Unit const *units, int64_t n) {
  if (n < 1) return;
  int64_t newLength = _length + n;
  // An addition that would make the text too long, or that finds no memory, is dropped whole; the
  // buffer keeps what it had.
  if (newLength > kMaxLength) return;
  // With length 3, capacity 4 and n = 2 the new length is 5; 6 units do not fit, so the capacity
  // becomes 10. units must not point into this buffer, because resize frees the old storage before
  // the copy below.
  if (newLength + 1 > _capacity && !resize(2 * newLength, _length)) return;
  unsigned short *out = _characters + _length;
  for (int64_t i = 0; i < n; ++i) out[i] = static_cast<unsigned short>(units[i]);
  _characters[newLength] = 0;
  _length = static_cast<int32_t>(newLength);
}

void KivRStringBuffer::appendString(KivString const &text) {
  KivRString *s = kivStringUnwrap(text);
  if (s != nullptr) {
    appendUnits(s->units(), s->size());
    return;
  }
  // A caller's own string class: read it through its methods.
  long n = text.length();
  if (n < 1) return;
  unsigned short *copy = text.toCharArray();
  if (copy != nullptr) appendUnits(copy, n);
  KivObject::free(copy);
}

KivStringBuffer KivRStringBuffer::append(KivString const &text) {
  appendString(text);
  return self();
}

KivStringBuffer KivRStringBuffer::append(signed char *text, long offset, long count) {
  // Bytes are widened as unsigned and copied by count, 0 bytes included. Unlike in the KivString
  // constructors, a count of -1 does not mean up to the terminator: it adds nothing.
  if (text != nullptr && count >= 1)
    appendUnits(reinterpret_cast<unsigned char const *>(text) + offset, count);
  return self();
}

KivStringBuffer KivRStringBuffer::append(signed char *text) { return append(KivString(text)); }
KivStringBuffer KivRStringBuffer::append(unsigned short *text) { return append(KivString(text)); }
KivStringBuffer KivRStringBuffer::append(unsigned short *text, long offset, long count) {
  return append(KivString(text, offset, count));
}
// Adding 0 changes nothing, because valueOf gives an empty string for it.
KivStringBuffer KivRStringBuffer::append(unsigned short c) { return append(KivString::valueOf(c)); }
KivStringBuffer KivRStringBuffer::append(long v) { return append(KivString::valueOf(v)); }
KivStringBuffer KivRStringBuffer::append(int v) {
  return append(decimal(static_cast<uint32_t>(v)));
}

void KivRStringBuffer::insertUnits(long offset, unsigned short const *units, int64_t n) {
  // A negative offset inserts at the front, one greater than the length inserts nothing.
  if (offset < 0) offset = 0;
  if (n < 1 || offset > _length) return;
  int64_t newLength = _length + n;
  if (newLength > kMaxLength) return;
  // Builds the result in a new block from front, new units and tail: "ea" at 1 in "hd" gives "h",
  // "ea", "d". The block fits exactly, so the next append has to grow it.
  unsigned short *storage = allocUnits(newLength + 1);
  if (storage == nullptr) return;
  if (offset > 0) std::memcpy(storage, _characters, static_cast<size_t>(offset) * 2);
  std::memcpy(storage + offset, units, static_cast<size_t>(n) * 2);
  if (_length > offset)
    std::memcpy(storage + offset + n, _characters + offset,
                static_cast<size_t>(_length - offset) * 2);
  storage[newLength] = 0;
  kivFree(_characters);
  _characters = storage;
  _length = static_cast<int32_t>(newLength);
  _capacity = newLength + 1;
}

KivStringBuffer KivRStringBuffer::insert(long offset, KivString const &text) {
  KivRString *s = kivStringUnwrap(text);
  if (s != nullptr) {
    insertUnits(offset, s->units(), s->size());
  } else {
    long n = text.length();
    unsigned short *copy = n >= 1 ? text.toCharArray() : nullptr;
    if (copy != nullptr) insertUnits(offset, copy, n);
    KivObject::free(copy);
  }
  return self();
}

KivStringBuffer KivRStringBuffer::insert(long offset, long v) {
  return insert(offset, KivString::valueOf(v));
}
KivStringBuffer KivRStringBuffer::insert(long offset, unsigned short *text) {
  return insert(offset, KivString(text));
}
KivStringBuffer KivRStringBuffer::insert(long offset, unsigned short c) {
  return insert(offset, KivString::valueOf(c));
}
KivStringBuffer KivRStringBuffer::insert(long offset, int v) {
  return insert(offset, KivString(v == 1 ? "1" : "0"));
}

// Answers the text length, not the room held in _capacity.
long KivRStringBuffer::capacity() { return _length; }
long KivRStringBuffer::length() { return _length; }

unsigned short KivRStringBuffer::charAt(long index) {
  if (index < 0 || index >= _length) return 0xFFFF;
  return _characters[index];
}

void KivRStringBuffer::setCharAt(long index, unsigned short c) {
  // The index just past the text appends, except for a c of 0, which adds nothing; other indexes
  // outside the text are ignored.
  if (index == _length)
    appendString(KivString::valueOf(c));
  else if (index >= 0 && index < _length)
    _characters[index] = c;
}

// Room for at least n units, and for 2 x length + 2; the text stays.
void KivRStringBuffer::ensureCapacity(long n) {
  if (n <= 0 || n <= _length) return;
  // With length 10 and n = 12 this is max(12, 22) = 22 units, the terminator's included.
  int64_t units = std::max<int64_t>(n, 2 * static_cast<int64_t>(_length) + 2);
  if (units > _capacity) resize(units, _length);
}

void KivRStringBuffer::setLength(long n) {
  // Below 1 the storage is given up, and _characters stays null until the buffer gets units again;
  // getChars tests for that.
  if (n < 1) {
    kivFree(_characters);
    _characters = nullptr;
    _length = 0;
    _capacity = 0;
    return;
  }
  if (n > kMaxLength) return;
  // Reallocates to exactly n + 1 units, whether shorter or longer. "abc" set to length 5 keeps 3
  // units and gains two 0 units before the terminator.
  if (resize(static_cast<int64_t>(n) + 1, std::min<int64_t>(_length, n)))
    _length = static_cast<int32_t>(n);
}

void KivRStringBuffer::getChars(long srcBegin, long srcEnd, unsigned short *dst, long dstBegin) {
  if (srcEnd < 0 || _characters == nullptr || srcEnd <= srcBegin) return;
  // Here a negative begin means 0, while KivRString::getChars copies nothing for it.
  if (srcBegin < 0) srcBegin = 0;
  if (srcBegin >= _length) return;
  long end = std::min<long>(_length, srcEnd);
  std::memcpy(dst + dstBegin, _characters + srcBegin, static_cast<size_t>(end - srcBegin) * 2);
}

KivStringBuffer KivRStringBuffer::reverse() {
  if (_length > 0) {
    unsigned short *storage = allocUnits(static_cast<int64_t>(_length) + 1);
    if (storage != nullptr) {
      // Reversed into a second block; without memory for it the text stays as it was.
      std::reverse_copy(_characters, _characters + _length, storage);
      storage[_length] = 0;
      kivFree(_characters);
      _characters = storage;
      _capacity = static_cast<int64_t>(_length) + 1;
    }
  }
  return self();
}

// ---------------------------------------------------------------------------
// The handle's text constructors.

namespace {
// Null or empty text gives an empty buffer. The pointer type selects the handle constructor that
// the constructors below delegate to.
KivBridgeToObject *bufferWith(KivString const &text) {
  KivRStringBuffer *buffer = new KivRStringBuffer();
  if (buffer != nullptr) buffer->appendString(text);
  return buffer;
}
}  // namespace

KivStringBuffer::KivStringBuffer(signed char *text)
    : KivStringBuffer(bufferWith(KivString(text))) {}
KivStringBuffer::KivStringBuffer(char const *text) : KivStringBuffer(bufferWith(KivString(text))) {}
KivStringBuffer::KivStringBuffer(unsigned short *text)
    : KivStringBuffer(bufferWith(KivString(text))) {}
KivStringBuffer::KivStringBuffer(signed char *text, long offset, long count)
    : KivStringBuffer(bufferWith(KivString(text, offset, count))) {}
KivStringBuffer::KivStringBuffer(char const *text, long offset, long count)
    : KivStringBuffer(bufferWith(KivString(text, offset, count))) {}
KivStringBuffer::KivStringBuffer(unsigned short *text, long offset, long count)
    : KivStringBuffer(bufferWith(KivString(text, offset, count))) {}

KIV_BRIDGE_DEFINE(KivStringBuffer)
