// The string-buffer stream.
#include <KivMemory.h>
#include <KivString.h>
#include <KivStringBufferIOStream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/KivLogSink.h"
#include "io/KivRStringBufferIOStream.h"
#include "text/KivRString.h"

// Keeps the stream's text as 16-bit units in one heap buffer, where writes append at the end and
// reads advance a separate position. Both write paths first call _makeRoom, then copy, raise
// _length and store the 0 after the last unit. A written byte becomes one unit, and reading gives
// back only the low 8 bits of a unit. Opening happens on demand: close only rewinds, and the text
// stays until the object is destroyed.
KIV_BRIDGE_DEFINE(KivStringBufferIOStream)

KivRStringBufferIOStream::KivRStringBufferIOStream()
    : KivRIOStream(kivClassStringBufferIOStream),
      _buffer(nullptr),
      _length(0),
      _capacity(0),
      _open(0),
      _position(0) {}

KivRStringBufferIOStream::~KivRStringBufferIOStream() {
  close();
  kivFree(_buffer);
}

KivObject KivRStringBufferIOStream::createAnother() {
  return KivObject(new KivRStringBufferIOStream());
}

int KivRStringBufferIOStream::isOfType(long classID) {
  return classID == kivClassStringBufferIOStream ? 1 : KivRIOStream::isOfType(classID);
}

int KivRStringBufferIOStream::ensureStreamIsOpen() {
  if (_open == 0) {
    _position = 0;
    _open = 1;
  }
  return 1;
}

long KivRStringBufferIOStream::available() {
  ensureStreamIsOpen();
  return static_cast<long>(_length) - _position;
}

// Expects a count of at least 1, which both callers ensure. With 10 units held and 5 more wanted,
// needed is 15, and a capacity below 16 is replaced by one of 30. On false the old buffer and its
// text are unchanged.
bool KivRStringBufferIOStream::_makeRoom(int64_t count) {
  int64_t const needed = static_cast<int64_t>(_length) + count;
  // The length and the unit 0 after it stay within 32 bits.
  if (needed >= INT32_MAX) {
    kivLogLine(KIV_LOG_WARNING,
               "KivRStringBufferIOStream::write: the text would pass 2^31 - 2 units; dropped");
    return false;
  }
  if (needed + 1 <= _capacity) return true;
  int64_t const size = std::min<int64_t>(needed * 2, INT32_MAX);
  unsigned short *grown =
      static_cast<unsigned short *>(kivAlloc(static_cast<size_t>(size) * sizeof(unsigned short)));
  if (grown == nullptr) {
    kivLogLine(KIV_LOG_WARNING, "KivRStringBufferIOStream::write: no memory to grow; dropped");
    return false;
  }
  // The + 1 carries the closing 0 along. Before the first write there is no buffer to copy from.
  if (_buffer != nullptr)
    std::memcpy(grown, _buffer, (static_cast<size_t>(_length) + 1) * sizeof(unsigned short));
  kivFree(_buffer);
  _buffer = grown;
  _capacity = static_cast<int32_t>(size);
  return true;
}

void KivRStringBufferIOStream::close() {
  _open = 0;
  _position = 0;
}

void KivRStringBufferIOStream::reset() { _position = 0; }

signed char KivRStringBufferIOStream::readByte() {
  ensureStreamIsOpen();
  if (_position >= _length) return -1;
  return static_cast<signed char>(_buffer[_position++] & 0xFF);
}

long KivRStringBufferIOStream::read(signed char *buffer, long offset, long count) {
  ensureStreamIsOpen();
  // The end of the text is tested before the arguments: a null buffer gives -1 at the end and 0
  // elsewhere.
  if (_position >= _length) return -1;
  if (buffer == nullptr || offset < 0 || count <= 0) return 0;
  long const n = std::min<long>(count, static_cast<long>(_length) - _position);
  signed char *out = buffer + offset;
  unsigned short const *in = _buffer + _position;
  for (long i = 0; i < n; ++i) out[i] = static_cast<signed char>(in[i] & 0xFF);
  _position += static_cast<int32_t>(n);
  return n;
}

void KivRStringBufferIOStream::write(signed char *buffer, long offset, long count) {
  ensureStreamIsOpen();
  if (buffer == nullptr || count <= 0 || offset < 0) return;
  if (!_makeRoom(count)) return;
  unsigned char const *in = reinterpret_cast<unsigned char const *>(buffer + offset);
  unsigned short *out = _buffer + _length;
  for (long i = 0; i < count; ++i) out[i] = in[i];
  _length += static_cast<int32_t>(count);
  _buffer[_length] = 0;
}

// A write declared in this class hides the base's overloads of that name, so these forward to
// them.
void KivRStringBufferIOStream::write(signed char byte) { KivRIOStream::write(byte); }
void KivRStringBufferIOStream::write(unsigned short value) { KivRIOStream::write(value); }
void KivRStringBufferIOStream::write(long value) { KivRIOStream::write(value); }

void KivRStringBufferIOStream::write(KivString const &text) {
  ensureStreamIsOpen();
  if (text.getRealObj() == nullptr) return;
  long const n = text.length();
  if (n <= 0 || !_makeRoom(n)) return;
  text.getChars(0, n, _buffer + _length, 0);
  _length += static_cast<int32_t>(n);
  _buffer[_length] = 0;
}

KivString KivRStringBufferIOStream::toString() {
  // Gives the whole text, whatever the read position. An empty stream gives an empty handle, as
  // _buffer may still be null.
  if (_length == 0) return KivString();
  return kivStringWrap(KivRString::fromUnits(_buffer, _length));
}
