// The memory blob.
#include <KivBinary.h>
#include <KivDOMNode.h>
#include <KivMemory.h>
#include <KivString.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/KivLogSink.h"
#include "io/KivRBinary.h"

KIV_BRIDGE_DEFINE(KivBinary)

KivRBinary::KivRBinary()
    : KivRIOStream(kivClassBinary),
      _buffer(nullptr),
      _inUse(0),
      _length(0),
      _capacity(0),
      _position(0) {}

KivRBinary::~KivRBinary() { kivFree(_buffer); }

KivObject KivRBinary::createAnother() { return KivObject(new KivRBinary()); }

int KivRBinary::isOfType(long classID) {
  return classID == kivClassBinary ? 1 : KivRIOStream::isOfType(classID);
}

// The element clone, holding every byte, closed; this blob is left as it is.
KivDOMNode KivRBinary::cloneNode(int deep) {
  KivDOMNode node = KivRIOStream::cloneNode(deep);
  KivIOStream copy(node);
  if (copy.getRealObj() != nullptr && _length > 0) {
    copy.write(_buffer, 0, _length);
    copy.close();
  }
  return node;
}

void KivRBinary::close() {
  KivIOStream redirect = getReadStream();
  if (redirect.getRealObj() != nullptr) redirect.close();
  _position = 0;
  _inUse = 0;
}

signed char KivRBinary::readByte() {
  KivIOStream redirect = getReadStream();
  if (redirect.getRealObj() != nullptr) return redirect.readByte();
  _inUse = 1;
  if (_position < _length) return _buffer[_position++];
  return -1;
}

long KivRBinary::read(signed char *buffer, long offset, long count) {
  KivIOStream redirect = getReadStream();
  if (redirect.getRealObj() != nullptr) return redirect.read(buffer, offset, count);
  if (buffer == nullptr || offset < 0) return -1;
  long const n = std::min<long>(count, static_cast<long>(_length) - _position);
  if (n < 1) return -1;
  std::memcpy(buffer + offset, _buffer + _position, static_cast<size_t>(n));
  _position += static_cast<int32_t>(n);
  return n;
}

void KivRBinary::write(signed char *buffer, long offset, long count) {
  if (count < 0 || offset < 0) return;
  if (_inUse == 0) {
    resetStream(0);
    _inUse = 1;
  }
  if (count == 0 || buffer == nullptr) return;
  int64_t const end = static_cast<int64_t>(_position) + count;
  if (end > INT32_MAX - 1) {
    kivLogLine(KIV_LOG_WARNING, "KivRBinary::write: the blob would pass 2^31 - 2 bytes; dropped");
    return;
  }
  if (end >= _capacity) {
    int64_t size = std::max<int64_t>((static_cast<int64_t>(_capacity) + count) * 2, end + 1);
    size = std::min<int64_t>(size, INT32_MAX);
    signed char *grown = static_cast<signed char *>(kivAlloc(static_cast<size_t>(size)));
    if (grown == nullptr) {
      kivLogLine(KIV_LOG_WARNING, "KivRBinary::write: no memory to grow the blob; dropped");
      return;
    }
    if (_buffer != nullptr) std::memcpy(grown, _buffer, static_cast<size_t>(_length));
    // The bytes may lie in the old buffer (readBytes): copied before it goes.
    std::memcpy(grown + _position, buffer + offset, static_cast<size_t>(count));
    kivFree(_buffer);
    _buffer = grown;
    _capacity = static_cast<int32_t>(size);
  } else {
    std::memmove(_buffer + _position, buffer + offset, static_cast<size_t>(count));
  }
  _position = static_cast<int32_t>(end);
  if (_position > _length) _length = _position;
}

void KivRBinary::write(signed char byte) { KivRIOStream::write(byte); }
void KivRBinary::write(unsigned short value) { KivRIOStream::write(value); }
void KivRBinary::write(long value) { KivRIOStream::write(value); }
void KivRBinary::write(KivString const &text) { KivRIOStream::write(text); }

long KivRBinary::length() {
  KivIOStream redirect = getReadStream();
  if (redirect.getRealObj() != nullptr) return redirect.length();
  return _length;
}

KivString KivRBinary::readLine() {
  KivIOStream redirect = getReadStream();
  if (redirect.getRealObj() != nullptr) return redirect.readLine();
  return _readLineBytes();
}

int KivRBinary::_lineFetch() {
  _inUse = 1;
  if (_position < _length) return static_cast<uint8_t>(_buffer[_position++]);
  return -1;
}

void KivRBinary::_lineStepBack() {
  if (_position > 0) --_position;
}

signed char *KivRBinary::readBytes(long count) {
  int64_t p = static_cast<int64_t>(_position) + count;
  p = std::max<int64_t>(0, std::min<int64_t>(p, _length));
  _position = static_cast<int32_t>(p);
  return _buffer;
}

void KivRBinary::resetStream(long value) {
  if (value < 0) return;
  _length = 0;
  _position = 0;
}
