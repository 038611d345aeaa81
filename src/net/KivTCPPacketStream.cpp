// The TCP packet stream: messages cut into packets behind 8-byte headers.
#include <KivMemory.h>
#include <KivString.h>
#include <KivTCPPacketStream.h>

#include <cstdint>
#include <cstring>

#include "core/KivLogSink.h"
#include "net/KivRTCPPacketStream.h"
#include "net/KivTCPStreamInternals.h"
#include "xml/KivDOMInternals.h"

// Carries messages over the base stream's connection by cutting them into packets. Writes gather
// in one buffer that is sent whenever it is full, and flush sends what is left. A packet shorter
// than kPacketSize ends its message, while a full one says that more follows. The same buffer
// serves both directions: _reading tells which one it holds, so written bytes are flushed before a
// read and unread bytes are dropped by a write.
KIV_BRIDGE_DEFINE(KivTCPPacketStream)

namespace {

constexpr uint32_t kPacketTypeWritten = 1;

// Shifting byte by byte gives the same wire order on every host: 32767, or 0x7FFF, is stored as FF
// 7F 00 00.
void storeLittleEndian(signed char *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<signed char>((value >> (8 * i)) & 0xFF);
}

uint32_t loadLittleEndian(signed char const *at) {
  uint32_t v = 0;
  // Starts at the highest byte. Without the cast to uint8_t a byte such as 0xFF would be
  // sign-extended and overwrite the bits above it.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(at[i]);
  return v;
}

}  // namespace

KivRTCPPacketStream::KivRTCPPacketStream()
    : KivRTCPStream(kivClassTCPPacketStream),
      _endOfMessage(0),
      _end(0),
      _position(0),
      _reading(0),
      _inMessage(0),
      _pending(0),
      _buffer(nullptr) {}

KivRTCPPacketStream::~KivRTCPPacketStream() {
  // The base destructor only closes the socket, so gathered bytes must be flushed here, and before
  // the buffer they lie in is freed. With a lent record in use nothing is flushed.
  if (_isOpen() && _client == &_connection) close();
  kivFree(_buffer);
}

KivObject KivRTCPPacketStream::createAnother() { return KivObject(new KivRTCPPacketStream()); }

int KivRTCPPacketStream::isOfType(long classID) {
  return classID == kivClassTCPPacketStream ? 1 : KivRTCPStream::isOfType(classID);
}

// Header and payload share one block, so that a packet goes out in a single send. It is allocated
// at the first write, flush or read that needs it.
bool KivRTCPPacketStream::_haveBuffer() {
  if (_buffer != nullptr) return true;
  _buffer = static_cast<signed char *>(kivAlloc(kHeaderSize + kPacketSize));
  if (_buffer == nullptr) kivLogf(KIV_LOG_WARNING, "TCP packet stream: no memory for the buffer");
  return _buffer != nullptr;
}

void KivRTCPPacketStream::_leaveReading() {
  _reading = 0;
  // While reading, _position is the offset of the next byte to hand out; while writing, it is the
  // number of bytes gathered. It must be 0 when the direction changes.
  _position = 0;
  _end = 0;
  _inMessage = 0;
  _endOfMessage = 0;
}

void KivRTCPPacketStream::_fault() {
  _closeConnection();
  // With _position and _end equal, a later read finds nothing left of the broken packet.
  _end = 0;
  _position = 0;
  _inMessage = 0;
}

void KivRTCPPacketStream::_parseHeader(KivIOPacketHeader &header, signed char *bytes) {
  header.setPacketType(static_cast<long>(loadLittleEndian(bytes)));
  header.setSize(static_cast<long>(loadLittleEndian(bytes + 4)));
}

// ---------------------------------------------------------------------------
// Writing.

long KivRTCPPacketStream::_sendPacket(long count) {
  storeLittleEndian(_buffer, kPacketTypeWritten);
  storeLittleEndian(_buffer + 4, static_cast<uint32_t>(count));
  _sniffWrite(_buffer, kHeaderSize);
  _sniffWrite(_payload(), count);
  long sent = 0;
  long const code =
      _sendAll(&_connection, _buffer, kHeaderSize + count, &sent, "Error flushing packet", false);
  _position = 0;
  if (code == 0) return count;
  // The native count includes the header: with 8 header bytes, a send that fails after 50 bytes
  // reports 42 of the payload, and one that fails after 5 reports 0.
  return sent > kHeaderSize ? sent - kHeaderSize : 0;
}

void KivRTCPPacketStream::write(signed char *buffer, long offset, long count) {
  if (!_isOpen() || !_haveBuffer()) return;
  // A write after received bytes starts the outgoing message at its own
  // first byte.
  if (_reading != 0) _leaveReading();
  _endOfMessage = 0;
  // Tested only after the switch away from reading, so even an empty write drops unread bytes and
  // lets the next read start on a new message.
  if (count < 1 || offset < 0 || buffer == nullptr) return;
  long taken = 0;
  // With packets of 32767 bytes, 40000 bytes written to an empty buffer send one full packet at
  // once and leave 7233 waiting for more bytes or a flush.
  while (taken < count) {
    long room = kPacketSize - _position;
    long const n = count - taken < room ? count - taken : room;
    std::memcpy(_payload() + _position, buffer + offset + taken, static_cast<size_t>(n));
    _position += static_cast<int32_t>(n);
    taken += n;
    _pending = 1;
    if (_position < kPacketSize) return;
    _sendPacket(kPacketSize);
    // A failed send closed the stream: the rest goes nowhere.
    if (!_isOpen()) return;
  }
}

void KivRTCPPacketStream::write(signed char byte) { KivRIOStream::write(byte); }

void KivRTCPPacketStream::write(long value) { KivRIOStream::write(value); }

void KivRTCPPacketStream::write(unsigned short value) { KivRIOStream::write(value); }

void KivRTCPPacketStream::write(KivString const &text) { KivRIOStream::write(text); }

long KivRTCPPacketStream::flush() {
  if (!_isOpen()) {
    kivLogf(KIV_LOG_WARNING, "Error flushing packet: %d", static_cast<int>(KIV_TCPIP_BAD_ARGUMENT));
    return 0;
  }
  if (!_haveBuffer()) return 0;
  // Received bytes are never sent back: the flush ends an empty message.
  if (_reading != 0) _leaveReading();
  // Sent even when nothing is gathered. A message that exactly filled its last packet needs this
  // empty one, or the reader would wait for the rest.
  long const sent = _sendPacket(_position);
  _pending = 0;
  return sent;
}

void KivRTCPPacketStream::close() {
  // Flushing has to come first, while the socket is still there. If the flush fails it has already
  // closed the stream, and the second close does nothing.
  if (_isOpen()) flush();
  _closeConnection();
}

// ---------------------------------------------------------------------------
// Reading.

long KivRTCPPacketStream::_readPacket() {
  // Cleared before anything is received, so that a failure cannot leave bytes of the previous
  // packet readable.
  _end = 0;
  _position = 0;
  _reading = 1;
  signed char *header = _buffer;
  long got = 0;
  long code = 0;
  // One receive may bring only part of the header, so the loop goes on until it is whole or a
  // receive fails.
  while (got < kHeaderSize) {
    long const n = _receiveOnce(&_connection, header + got, kHeaderSize - got, &code);
    if (n < 0) break;
    got += n;
  }
  if (got < kHeaderSize) {
    // After a full packet _inMessage is 1 and the message must go on, so silence there is a cut
    // message and not an idle connection.
    if (got == 0 && _inMessage == 0) {
      // Nothing of a message came: an idle connection (a time-out), or one
      // the peer finished (its close already closed the stream).
      int const level = code == KIV_TCPIP_READ_TIMEOUT || code == KIV_TCPIP_CLOSED_BY_PEER
                            ? KIV_LOG_INFO
                            : KIV_LOG_WARNING;
      kivLogf(level, "Error reading packet: %d", static_cast<int>(code));
      return kNothing;
    }
    kivLogf(KIV_LOG_WARNING, "Packet cut short (%ld of %ld bytes), closing TCP stream", got,
            kHeaderSize);
    _fault();
    return kFault;
  }
  KivIOPacketHeader parsed;
  _parseHeader(parsed, header);
  // Compared as unsigned, so that a length field with its top bit set is too large whether long
  // holds it as a negative or as a big positive number.
  unsigned long const size = static_cast<unsigned long>(parsed.getSize());
  // Must be tested before the payload is received, because the buffer has room for only
  // kPacketSize bytes behind the header.
  if (size > static_cast<unsigned long>(kPacketSize)) {
    kivLogf(KIV_LOG_WARNING, "Packet length %lu above 32767, closing TCP stream", size);
    _fault();
    return kFault;
  }
  long const wanted = static_cast<long>(size);
  got = 0;
  while (got < wanted) {
    long const n = _receiveOnce(&_connection, _payload() + got, wanted - got, &code);
    if (n < 0) {
      kivLogf(KIV_LOG_WARNING, "Packet cut short (%ld of %ld bytes), closing TCP stream", got,
              wanted);
      _fault();
      return kFault;
    }
    got += n;
  }
  _end = static_cast<int32_t>(wanted);
  _inMessage = wanted == kPacketSize ? 1 : 0;
  return wanted;
}

long KivRTCPPacketStream::read(signed char *buffer, long offset, long count) {
  if (count == 0) return 0;
  if (count < 0 || offset < 0 || buffer == nullptr) return -1;
  // A message written and not flushed goes out before the answer is read.
  if (_pending != 0 && _isOpen()) flush();
  long delivered = 0;
  while (delivered < count) {
    // Bytes already held are handed out before the connection is looked at, so the end of a
    // message can still be read after the stream has closed.
    if (_reading != 0 && _position < _end) {
      long const held = _end - _position;
      long const n = count - delivered < held ? count - delivered : held;
      std::memcpy(buffer + offset + delivered, _payload() + _position, static_cast<size_t>(n));
      _position += static_cast<int32_t>(n);
      delivered += n;
      continue;
    }
    // Once a message's last packet has been taken, reads stop at its end and then answer -1. A
    // write or flush clears the mark through _leaveReading.
    if (!_isOpen() || _endOfMessage != 0 || !_haveBuffer()) break;
    long const r = _readPacket();
    // A broken packet makes the whole read answer -1, even when earlier packets have already put
    // bytes into the buffer.
    if (r == kFault) return -1;
    if (r == kNothing) break;
    if (r < kPacketSize) {
      // The message's last packet. An empty one with nothing delivered
      // ends the message without marking it read: the next read takes the
      // next message.
      if (r == 0 && delivered == 0) return -1;
      _endOfMessage = 1;
    }
  }
  return delivered > 0 ? delivered : -1;
}

// ---------------------------------------------------------------------------
// The state seam.

long KivRTCPPacketStream::_messageState() const {
  if (!_isOpen()) return 0;
  // The message counts as ended only when its last packet has arrived and all its bytes have been
  // handed out.
  bool const ended = _reading != 0 && _endOfMessage != 0 && _position >= _end;
  return ended ? kivTcpPacketOpen | kivTcpPacketEnded : static_cast<long>(kivTcpPacketOpen);
}

long kivTcpPacketStreamState(KivTCPStream const &stream) {
  // An empty stream or one of another class answers 0, the same as a closed packet stream.
  if (stream.getRealObj() == nullptr || stream.isOfType(kivClassTCPPacketStream) == 0) return 0;
  KivRTCPPacketStream *real = kivDOMReal<KivRTCPPacketStream>(stream);
  if (real == nullptr) return 0;
  KivBridgeCore::Guard<KivRObject> guard(real);
  return real->_messageState();
}

void kivTcpPacketStreamCut(KivTCPStream const &stream) {
  if (stream.getRealObj() == nullptr || stream.isOfType(kivClassTCPPacketStream) == 0) return;
  KivRTCPPacketStream *real = kivDOMReal<KivRTCPPacketStream>(stream);
  if (real == nullptr) return;
  KivBridgeCore::Guard<KivRObject> guard(real);
  real->_cut();
}
