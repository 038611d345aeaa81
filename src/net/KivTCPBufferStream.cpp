// The buffered TCP stream: plain bytes through an input and an output
// buffer, and lines.
#include <KivMemory.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivTCPBufferStream.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "core/KivLogSink.h"
#include "net/KivRTCPBufferStream.h"

// Gathers written bytes and sends them when the output buffer fills, on flush, on close and before
// any read; received bytes are delivered from an input buffer that is refilled only once it is
// used up. Both reading methods share that buffer and its position, so byte reads and line reads
// can be mixed freely. A line ends at CR, LF or CR LF, and the LF of a pair is skipped lazily by
// the next read. The base stream does the actual sending and receiving and closes the connection
// when either fails.
KIV_BRIDGE_DEFINE(KivTCPBufferStream)

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

// The first CR or LF in [from, to), or to.
signed char *findLineEnd(signed char *from, signed char *to) {
  // LF is searched first and CR only in front of it, so the CR search never runs past the line.
  // For "ab", CR, LF, "cd" the LF is at 3, the CR is found at 2, and the answer is from + 2.
  size_t const n = static_cast<size_t>(to - from);
  void *lf = std::memchr(from, kLF, n);
  size_t const before =
      lf != nullptr ? static_cast<size_t>(static_cast<signed char *>(lf) - from) : n;
  void *cr = std::memchr(from, kCR, before);
  if (cr != nullptr) return static_cast<signed char *>(cr);
  return from + before;
}

}  // namespace

KivRTCPBufferStream::KivRTCPBufferStream()
    : KivRTCPStream(kivClassTCPBufferStream),
      _end(0),
      _position(0),
      _gathered(0),
      _input(nullptr),
      _output(nullptr),
      _lastLineEnd(0) {}

KivRTCPBufferStream::~KivRTCPBufferStream() {
  // Must happen here, while the output buffer still exists: the base class knows nothing of the
  // gathered bytes and could not flush them.
  if (_isOpen()) close();
  kivFree(_input);
  kivFree(_output);
}

KivObject KivRTCPBufferStream::createAnother() { return KivObject(new KivRTCPBufferStream()); }

int KivRTCPBufferStream::isOfType(long classID) {
  return classID == kivClassTCPBufferStream ? 1 : KivRTCPStream::isOfType(classID);
}

// ---------------------------------------------------------------------------
// Writing.

void KivRTCPBufferStream::write(signed char *buffer, long offset, long count) {
  if (!_isOpen() || count < 1 || offset < 0 || buffer == nullptr) return;
  if (_output == nullptr) {
    _output = static_cast<signed char *>(kivAlloc(kBufferSize));
    if (_output == nullptr) {
      kivLogf(KIV_LOG_WARNING, "TCP buffered stream: no memory for the output buffer");
      return;
    }
  }
  long taken = 0;
  // Each round fills the remaining room, and a full buffer is sent at once. With 32000 bytes
  // gathered and 1000 to write, 767 are copied, 32767 are sent, and the last 233 stay gathered.
  while (taken < count) {
    long const room = kBufferSize - _gathered;
    long const n = count - taken < room ? count - taken : room;
    std::memcpy(_output + _gathered, buffer + offset + taken, static_cast<size_t>(n));
    _gathered += static_cast<int32_t>(n);
    taken += n;
    if (_gathered < kBufferSize) return;
    flush();
    if (!_isOpen()) return;  // a failed send closed the stream
  }
}

void KivRTCPBufferStream::write(signed char byte) { KivRIOStream::write(byte); }

void KivRTCPBufferStream::write(unsigned short value) { KivRIOStream::write(value); }

void KivRTCPBufferStream::write(long value) { KivRIOStream::write(value); }

void KivRTCPBufferStream::write(KivString const &text) { KivRIOStream::write(text); }

long KivRTCPBufferStream::flush() {
  long const n = _gathered;
  if (n == 0) return 0;
  // Reset before the send, so bytes of a failed send are dropped and a flush reached while closing
  // finds nothing to send again.
  _gathered = 0;
  KivRTCPStream::write(_output, 0, n);
  return n;
}

void KivRTCPBufferStream::close() {
  flush();
  KivRTCPStream::close();
}

// ---------------------------------------------------------------------------
// Reading.

long KivRTCPBufferStream::_readBuffer() {
  // Both counters are reset first, so after any failure the buffer counts as empty. Call this only
  // when every held byte has been delivered, since the rest would be lost.
  _end = 0;
  _position = 0;
  if (!_isOpen()) return -1;
  if (_input == nullptr) {
    _input = static_cast<signed char *>(kivAlloc(kBufferSize));
    if (_input == nullptr) {
      kivLogf(KIV_LOG_WARNING, "TCP buffered stream: no memory for the input buffer");
      return -1;
    }
  }
  long code = 0;
  long const got = _receiveOnce(_client, _input, kBufferSize, &code);
  if (got < 0) return -1;
  _end = static_cast<int32_t>(got);
  return got;
}

void KivRTCPBufferStream::_skipLineFeed() {
  // With no byte at hand the mark is kept, so a CR at the end of one receive still pairs with an
  // LF that opens the next. The first byte seen settles it either way.
  if (_lastLineEnd != kCR || _position >= _end) return;
  if (static_cast<unsigned char>(_input[_position]) == kLF) ++_position;
  _lastLineEnd = 0;
}

long KivRTCPBufferStream::read(signed char *buffer, long offset, long count) {
  // Sends a gathered request before waiting for its answer; otherwise both sides could wait for
  // each other.
  flush();
  if (count < 1 || offset < 0 || buffer == nullptr) return -1;
  long delivered = 0;
  // Keeps receiving until count bytes are delivered or a receive fails. After a failure the bytes
  // already copied are answered, and -1 only when there are none.
  while (delivered < count) {
    if (_position < _end) {
      _skipLineFeed();
      long const held = _end - _position;
      long const n = count - delivered < held ? count - delivered : held;
      // n is 0 when the skipped LF was the only byte held; the next round then refills the buffer.
      if (n > 0) {
        std::memcpy(buffer + offset + delivered, _input + _position, static_cast<size_t>(n));
        _position += static_cast<int32_t>(n);
        delivered += n;
      }
      continue;
    }
    if (_readBuffer() < 0) break;
  }
  return delivered > 0 ? delivered : -1;
}

KivString KivRTCPBufferStream::readLine() {
  flush();
  // A line exists once a byte or its end was taken for it. Its bytes are
  // made a string at once when they lie in one buffer, else gathered.
  std::optional<KivStringBuffer> gathered;  // made on first need
  long length = 0;
  bool taken = false;
  for (;;) {
    if (_position >= _end && _readBuffer() < 0) break;
    _skipLineFeed();
    signed char *from = _input + _position;
    signed char *to = _input + _end;
    signed char *stop = findLineEnd(from, to);
    long const n = static_cast<long>(stop - from);
    if (n > 0) taken = true;
    // Checked before the bytes are stored, and also when the line's end is in this buffer, so what
    // has been gathered stays below the limit.
    if (length + n >= kLineLimit) {
      kivLogf(KIV_LOG_WARNING, "Line longer than %ld bytes, closing TCP stream", kLineLimit);
      _position = _end;
      close();
      return KivString();
    }
    if (stop < to) {
      // The end is remembered rather than looked past, because reading on for an LF after a CR
      // could block on a peer that sends nothing more.
      _lastLineEnd = static_cast<unsigned char>(*stop);
      _position = static_cast<int32_t>(stop + 1 - _input);
      if (!gathered) return KivString(from, 0, n);
      gathered->append(from, 0, n);
      return gathered->toString();
    }
    if (n > 0) {
      if (!gathered) {
        gathered.emplace(getObject(kivClassStringBuffer));
        if (gathered->getRealObj() == nullptr)
          *gathered = KivStringBuffer(static_cast<char const *>(nullptr));
      }
      gathered->append(from, 0, n);
      length += n;
    }
    _position = _end;
  }
  // The connection ended or failed: an unfinished last line is still delivered, without its end.
  if (!taken || !gathered) return KivString();
  return gathered->toString();
}
