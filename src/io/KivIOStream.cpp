// The stream base: the delegating primitives, typed reads and writes,
// strings and lines, the copy into, the read and write streams and the XML
// hooks.
#include <KivB64.h>
#include <KivDOMWriter.h>
#include <KivIOStream.h>
#include <KivMemory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivStringBuffer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "io/KivIOInternals.h"
#include "io/KivRIOStream.h"
#include "text/KivB64Internals.h"
#include "xml/KivDOMInternals.h"

KIV_BRIDGE_DEFINE(KivIOStream)

namespace {

// Bytes per read of readString and of into (a multiple of 3, so that full
// chunks join into one Base64 text).
constexpr long kStringChunk = 65535;
constexpr long kIntoChunk = 4095;

// Guards every change of a read or write stream, and the walks of their
// chains.
std::mutex &chainLock() {
  static std::mutex lock;
  return lock;
}

// A read's answer as a count of bytes stored: a source that claims more
// than it was asked for stored no more than that.
inline long storedCount(long n, long asked) { return n > asked ? asked : n; }

}  // namespace

// Marks a primitive as delegating for one call; entered is false when the
// mark was already set (the outer handle reached the base again).
class KivRIOStream::Delegation {
 public:
  Delegation(KivRIOStream *stream, uint32_t bit, char const *name)
      : _stream(stream), _bit(bit), entered((stream->_delegating & bit) == 0) {
    if (entered) {
      _stream->_delegating |= bit;
    } else {
      kivLogf(KIV_LOG_DEBUG,
              "KivRIOStream::%s: the outer handle does not implement it; answering the "
              "inert result",
              name);
    }
  }
  ~Delegation() {
    if (entered) _stream->_delegating &= ~_bit;
  }
  Delegation(Delegation const &) = delete;
  Delegation &operator=(Delegation const &) = delete;

 private:
  KivRIOStream *_stream;
  uint32_t _bit;

 public:
  bool const entered;
};

KivRIOStream::KivRIOStream() : KivRIOStream(kivClassIOStream) {}

KivRIOStream::KivRIOStream(long tag) : KivRDOMElement(tag), _delegating(0) {}

KivObject KivRIOStream::createAnother() { return KivObject(new KivRIOStream()); }

int KivRIOStream::isOfType(long classID) {
  return classID == kivClassIOStream ? 1 : KivRDOMElement::isOfType(classID);
}

int KivRIOStream::hasChildNodes() { return 1; }

KivIOStream KivRIOStream::_self() { return kivDOMHandle<KivIOStream>(this); }

// ---------------------------------------------------------------------------
// The primitives: the outer handle's, or the inert result.

namespace {

// The outer handle as a stream handle, or null (none, or of another class).
KivIOStream const *outerStream(KivRObject *object) {
  KivObject *outer = object->getRealOuterObj();
  if (outer == nullptr) return nullptr;
  return KivBridgeCore::asHandle<KivIOStream>(static_cast<KivObject const *>(outer));
}

}  // namespace

void KivRIOStream::close() {
  KivIOStream const *outer = outerStream(this);
  if (outer == nullptr) return;
  Delegation mark(this, kivPrimClose, "close");
  if (mark.entered) outer->close();
}

long KivRIOStream::read(signed char *buffer, long offset, long count) {
  KivIOStream const *outer = outerStream(this);
  if (outer == nullptr) return -1;
  Delegation mark(this, kivPrimRead, "read");
  return mark.entered ? outer->read(buffer, offset, count) : -1;
}

void KivRIOStream::write(signed char *buffer, long offset, long count) {
  KivIOStream const *outer = outerStream(this);
  if (outer == nullptr) return;
  Delegation mark(this, kivPrimWrite, "write");
  if (mark.entered) outer->write(buffer, offset, count);
}

long KivRIOStream::flush() {
  KivIOStream const *outer = outerStream(this);
  if (outer == nullptr) return 0;
  Delegation mark(this, kivPrimFlush, "flush");
  return mark.entered ? outer->flush() : 0;
}

long KivRIOStream::length() {
  KivIOStream const *outer = outerStream(this);
  if (outer == nullptr) return -1;
  Delegation mark(this, kivPrimLength, "length");
  return mark.entered ? outer->length() : -1;
}

// ---------------------------------------------------------------------------
// Typed reads and writes, little-endian, through the object's own byte read
// and write.

signed char KivRIOStream::readByte() {
  signed char b = 0;
  read(&b, 0, 1);
  return b;
}

unsigned short KivRIOStream::readChar() {
  signed char b[2] = {0, 0};
  read(b, 0, 2);
  return static_cast<unsigned short>(static_cast<uint8_t>(b[0]) |
                                     (static_cast<uint8_t>(b[1]) << 8));
}

long KivRIOStream::readInt() {
  signed char b[4] = {0, 0, 0, 0};
  read(b, 0, 4);
  uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(b[0])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(b[1])) << 8) |
               (static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24);
  return static_cast<long>(static_cast<int32_t>(v));
}

void KivRIOStream::write(signed char byte) { write(&byte, 0, 1); }

void KivRIOStream::write(unsigned short value) {
  signed char b[2] = {static_cast<signed char>(value & 0xFF),
                      static_cast<signed char>((value >> 8) & 0xFF)};
  write(b, 0, 2);
}

void KivRIOStream::write(long value) {
  uint32_t v = static_cast<uint32_t>(value);
  signed char b[4] = {static_cast<signed char>(v & 0xFF), static_cast<signed char>((v >> 8) & 0xFF),
                      static_cast<signed char>((v >> 16) & 0xFF),
                      static_cast<signed char>((v >> 24) & 0xFF)};
  write(b, 0, 4);
}

void KivRIOStream::write(KivString const &text) {
  if (text.getRealObj() == nullptr) return;
  long const n = text.length();
  if (n <= 0) {
    signed char none = 0;
    write(&none, 0, 0);
    return;
  }
  signed char *bytes = static_cast<signed char *>(kivAlloc(static_cast<size_t>(n) + 1));
  if (bytes == nullptr) {
    kivLogLine(KIV_LOG_WARNING, "KivRIOStream::write: no memory for the string's bytes");
    return;
  }
  text.getBytes(0, n, bytes, 0);
  bytes[n] = 0;
  write(bytes, 0, n);
  kivFree(bytes);
}

void KivRIOStream::writeLine(KivString const &text) {
  if (text.getRealObj() == nullptr) return;
  write(text);
  signed char end[2] = {'\r', '\n'};
  write(end, 0, 2);
}

// ---------------------------------------------------------------------------
// Whole-stream reads and lines.

KivString KivRIOStream::readString() {
  signed char *chunk = static_cast<signed char *>(kivAlloc(kStringChunk));
  if (chunk == nullptr) {
    kivLogLine(KIV_LOG_WARNING, "KivRIOStream::readString: no memory for the chunk");
    return KivString();
  }
  KivStringBuffer text(static_cast<char const *>(nullptr));
  for (;;) {
    long const n = storedCount(read(chunk, 0, kStringChunk), kStringChunk);
    if (n <= 0) break;  // -1 ends the data; 0 a source that holds nothing now
    text.append(chunk, 0, n);
  }
  kivFree(chunk);
  return text.toString();
}

KivString KivRIOStream::readLine() { return KivString(); }

int KivRIOStream::_lineFetch() { return -1; }

void KivRIOStream::_lineStepBack() {}

KivString KivRIOStream::_readLineBytes() {
  // Bytes are gathered here and appended to the line in pieces (widened,
  // NUL bytes included).
  signed char pending[256];
  long held = 0;
  bool any = false;
  KivStringBuffer line;  // made for the first byte of a line
  auto flushPending = [&]() {
    if (line.getRealObj() == nullptr) line = KivStringBuffer(static_cast<char const *>(nullptr));
    line.append(pending, 0, held);
    held = 0;
  };
  auto keep = [&](int c) {
    if (held == static_cast<long>(sizeof pending)) flushPending();
    pending[held++] = static_cast<signed char>(c);
    any = true;
  };
  auto text = [&]() -> KivString {
    if (!any) return KivString("");
    flushPending();
    return line.toString();
  };

  int c = _lineFetch();
  for (;;) {
    if (c == -1) return any ? text() : KivString();  // the end of the data
    if (c == '\n') return text();
    if (c == '\r') {
      int const next = _lineFetch();
      if (next == -1) return any ? text() : KivString();
      if (next != '\n') _lineStepBack();
      return text();
    }
    keep(c);
    c = _lineFetch();
  }
}

// ---------------------------------------------------------------------------
// into: the source poured into this stream.

long KivRIOStream::into(KivIOStream &source, long count, int base64) {
  KivIOStream redirect = getReadStream();
  if (redirect.getRealObj() != nullptr) return redirect.into(source, count, base64);

  uint32_t remaining = static_cast<uint32_t>(count) & 0x7FFFFFFFu;
  if (kivThreadErrorOK() == 0 || remaining == 0) return 0;

  bool const encode = base64 == 1;
  // Encoding: up to 2 bytes carried over from the chunk before, then the
  // chunk read; the text of whole groups of 3 goes out, the rest waits.
  size_t const carrySpace = encode ? 2 : 0;
  signed char *chunk = static_cast<signed char *>(kivAlloc(carrySpace + kIntoChunk));
  unsigned char *text = nullptr;
  if (chunk != nullptr && encode)
    text = static_cast<unsigned char *>(kivAlloc(kivB64EncodedSize(carrySpace + kIntoChunk)));
  if (chunk == nullptr || (encode && text == nullptr)) {
    kivLogLine(KIV_LOG_WARNING, "KivRIOStream::into: no memory for the copy");
    kivFree(chunk);
    return 0;
  }

  long total = 0;
  size_t carry = 0;
  bool stopped = false;  // ended on a pending error
  for (;;) {
    long const size = static_cast<long>(std::min<uint32_t>(remaining, kIntoChunk));
    if (size == 0) break;
    long const n = storedCount(source.read(chunk, static_cast<long>(carry), size), size);
    if (n <= 0) break;  // -1 ends the data; 0 a source that holds nothing now
    if (encode) {
      size_t const held = carry + static_cast<size_t>(n);
      size_t const whole = held / 3 * 3;
      if (whole > 0) {
        size_t const written =
            kivB64Encode(reinterpret_cast<unsigned char const *>(chunk), whole, text);
        write(reinterpret_cast<signed char *>(text), 0, static_cast<long>(written));
      }
      carry = held - whole;
      if (carry > 0) std::memmove(chunk, chunk + whole, carry);
    } else {
      write(chunk, 0, n);
    }
    total += n;
    remaining -= static_cast<uint32_t>(n);
    if (kivThreadErrorOK() == 0) {
      stopped = true;
      break;
    }
  }
  if (carry > 0 && !stopped) {
    size_t const written =
        kivB64Encode(reinterpret_cast<unsigned char const *>(chunk), carry, text);
    write(reinterpret_cast<signed char *>(text), 0, static_cast<long>(written));
  }
  kivFree(text);
  kivFree(chunk);
  return total;
}

long KivRIOStream::into(KivIOStream &source, long count) { return into(source, count, 0); }

long KivRIOStream::into(KivIOStream &source) { return into(source, -1, 0); }

// ---------------------------------------------------------------------------
// Read and write streams.

bool KivRIOStream::_leadsHere(KivIOStream const &stream) {
  std::vector<KivIOStream> todo(1, stream);
  std::vector<KivRObject *> seen;
  while (!todo.empty()) {
    KivIOStream s = todo.back();
    todo.pop_back();
    KivRObject *r = s.getRealKivObj();
    if (r == this) return true;
    if (r == nullptr || std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
    seen.push_back(r);
    // Fields read under the chain lock (their only writer holds it too).
    KivRIOStream *next = kivDOMReal<KivRIOStream>(s);
    if (next == nullptr) continue;
    if (next->_readStream.getRealObj() != nullptr) todo.push_back(next->_readStream);
    if (next->_writeStream.getRealObj() != nullptr) todo.push_back(next->_writeStream);
  }
  return false;
}

void KivRIOStream::_setChained(KivIOStream &field, KivIOStream &stream, char const *what) {
  KivIOStream old;  // released after the lock
  {
    std::lock_guard<std::mutex> guard(chainLock());
    if (stream.getRealObj() != nullptr && _leadsHere(stream)) {
      kivLogf(KIV_LOG_DEBUG, "KivRIOStream::%s: the stream leads back to this one; ignored", what);
      return;
    }
    old = field;
    field = stream;
  }
}

void KivRIOStream::setReadStream(KivIOStream &stream) {
  _setChained(_readStream, stream, "setReadStream");
}

void KivRIOStream::setWriteStream(KivIOStream &stream) {
  _setChained(_writeStream, stream, "setWriteStream");
}

KivIOStream KivRIOStream::getReadStream() {
  return _readStream.getRealObj() != nullptr ? _readStream : _writeStream;
}

KivIOStream KivRIOStream::getWriteStream() { return _writeStream; }

void KivRIOStream::setSniffer(KivIOStreamSniffer *) {}

void KivRIOStream::reset() {}

// ---------------------------------------------------------------------------
// XML.

// The stream prints itself at the writer's probe (22) and content (11)
// steps: its bytes as Base64 through the writer's into, after which it is
// closed (its content consumed); the writer writes the rest of the element.
int KivRIOStream::serializeAsXML(KivDOMWriter &writer) {
  long phase = writer.getState();
  if (phase == 22) return 1;
  if (phase != 11) return 0;
  KivIOStream self = _self();
  writer.notifyElementBegin(1);
  writer.into(self, -1, 1);
  writer.notifyElementEnd(1);
  self.close();
  return 1;
}

void KivRIOStream::endFromXML(long) {
  KivIOStream target = _self();
  KivDOMElement element(target);
  KivString const text = element.getString();
  if (text.getRealObj() == nullptr) return;
  kivIOStreamFromB64(target, text);
}

void kivIOStreamFromB64(KivIOStream &target, KivString const &text) {
  long const n = text.getRealObj() != nullptr ? text.length() : 0;
  if (n <= 0) return;
  unsigned short *units = static_cast<unsigned short *>(kivAlloc(static_cast<size_t>(n) * 2));
  signed char *bytes = static_cast<signed char *>(kivAlloc(static_cast<size_t>(n)));
  if (units == nullptr || bytes == nullptr) {
    kivFree(units);
    kivFree(bytes);
    kivLogLine(KIV_LOG_WARNING, "KivRIOStream::endFromXML: no memory for the Base64 text");
    return;
  }
  text.getChars(0, n, units, 0);
  // XML white space goes (peers wrap lines; the parser makes CR LF of a
  // lone LF); a unit above 0xFF is no Base64 character.
  long kept = 0;
  for (long i = 0; i < n; ++i) {
    unsigned short const u = units[i];
    if (u == ' ' || u == '\t' || u == '\r' || u == '\n') continue;
    bytes[kept++] = static_cast<signed char>(u <= 0xFF ? u : 0xFF);
  }
  kivFree(units);
  if (kept > 0) {
    signed char *decoded = nullptr;
    long const m = KivFromB64(bytes, kept, decoded);
    if (m < 0) {
      kivThreadSetErrorText("XMLParserError", "String", "invalid Base64 content", "KivRIOStream",
                            __LINE__);
    } else if (decoded != nullptr) {
      target.write(decoded, 0, m);
      target.close();
    }
    KivObject::free(decoded);
  }
  kivFree(bytes);
}
