// The channel stream: a byte queue of the native channel layer, made by the
// first write and opened by the first read, with an overflow for what the
// channel has no room for.
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivMemory.h>
#include <KivProcess.h>
#include <KivString.h>

#include <cstdio>
#include <cstring>

#include "io/KivRIPC.h"

KIV_BRIDGE_DEFINE(KivIPC)

namespace {
constexpr uint32_t kChannelSize = 1024;
constexpr uint32_t kMaxSpill = 0x7FFFFFFF;
}  // namespace

KivRIPC::KivRIPC()
    : KivRIOStream(kivClassIPC),
      _messageID(0),
      _mode(KIV_IPC_MODE_BYTES),
      _direction(1),
      _channelCount(1),
      _channelSize(kChannelSize),
      _flags(0),
      _channel(0),
      _kind(KIV_IPC_TYPE_LOCAL),
      _receiveWait(-1),
      _sendWait(15),
      _sending(0),
      _receiving(0),
      _descriptor(0),
      _spillBuffer(nullptr),
      _spillStart(0),
      _spillEnd(0),
      _spillCapacity(0) {}

KivRIPC::~KivRIPC() {
  // The receiving side first: it was opened from the sending side's channel.
  if (_receiving) _KivIPCClose(&_receiving, _receiveWait);
  if (_sending) _KivIPCClose(&_sending, _sendWait);
  kivFree(_spillBuffer);
}

KivObject KivRIPC::createAnother() { return KivObject(new KivRIPC()); }

int KivRIPC::isOfType(long classID) {
  return classID == kivClassIPC ? 1 : KivRIOStream::isOfType(classID);
}

void KivRIPC::_logCode(char const *format, long code) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long>(code));
  KivProcess::logError(1, text, __FILE__, __LINE__, nullptr);
}

long KivRIPC::_openReceiving() {
  long mode = 0, connections = 0, duplex = 0;
  uint32_t size = 0;
  unsigned short userData = 0;
  long code = _KivIPCOpen(_descriptor, _kind & 0xFFFF, _receiveWait, nullptr, &userData,
                          &_receiving, &mode, &connections, &size, &duplex);
  if (code != KIV_IPC_OK) {
    _receiving = 0;
    return code;
  }
  _mode = static_cast<uint32_t>(mode);
  _channelCount = static_cast<int32_t>(connections);
  _channelSize = size;
  return 0;
}

bool KivRIPC::_spill(signed char const *bytes, uint32_t length) {
  if (length == 0) return true;
  uint32_t held = _spillEnd - _spillStart;
  if (length > kMaxSpill - held) {
    _logCode("KivRPC::write() Failed writing data, Error=0x%lx", KIV_IPC_FULL);
    return false;
  }
  if (_spillEnd + length > _spillCapacity || _spillEnd > _spillCapacity - length) {
    if (_spillStart > 0) {
      // Move what is held to the front first.
      std::memmove(_spillBuffer, _spillBuffer + _spillStart, held);
      _spillStart = 0;
      _spillEnd = held;
    }
    if (held + length > _spillCapacity) {
      uint64_t grown = _spillCapacity ? static_cast<uint64_t>(_spillCapacity) * 2 : 4096;
      while (grown < static_cast<uint64_t>(held) + length) grown *= 2;
      if (grown > kMaxSpill) grown = kMaxSpill;
      auto *bigger = static_cast<signed char *>(kivAlloc(static_cast<size_t>(grown)));
      if (!bigger) {
        _logCode("KivRPC::write() Failed writing data, Error=0x%lx", KIV_IPC_NO_MEMORY);
        return false;
      }
      if (held) std::memcpy(bigger, _spillBuffer, held);
      kivFree(_spillBuffer);
      _spillBuffer = bigger;
      _spillCapacity = static_cast<uint32_t>(grown);
    }
  }
  std::memcpy(_spillBuffer + _spillEnd, bytes, length);
  _spillEnd += length;
  return true;
}

uint32_t KivRIPC::_takeSpilled(signed char *buffer, uint32_t length) {
  uint32_t held = _spillEnd - _spillStart;
  uint32_t n = held < length ? held : length;
  if (n == 0) return 0;
  std::memcpy(buffer, _spillBuffer + _spillStart, n);
  _spillStart += n;
  if (_spillStart == _spillEnd) _spillStart = _spillEnd = 0;
  return n;
}

void KivRIPC::close() {}

void KivRIPC::write(signed char *buffer, long offset, long count) {
  if (!buffer || count <= 0 || offset < 0) return;
  if (static_cast<unsigned long>(count) > kMaxSpill) return;
  signed char const *bytes = buffer + offset;
  uint32_t length = static_cast<uint32_t>(count);
  if (!_sending) {
    long code = _KivIPCCreate(_kind & 0xFFFF, _mode, _direction, _channelCount, _channelSize,
                              _sendWait, nullptr, 0, &_descriptor, &_sending);
    if (code != KIV_IPC_OK) {
      _sending = 0;
      _logCode("KivRPC::write() Failed opening IPC, Error=0x%lx", code);
    }
  }
  // Behind bytes already waiting in the overflow: nothing overtakes them.
  if (_spillEnd != _spillStart) {
    _spill(bytes, length);
    return;
  }
  long code = _KivIPCSend(&_sending, _channel & 0xFFFF, _flags & 0xFFFF, bytes, length, &_mode,
                          &_messageID, _sendWait);
  if (code == KIV_IPC_TOO_LARGE || code == KIV_IPC_FULL) {
    // No room: the reader takes these after the channel's bytes.
    if (_sending) _spill(bytes, length);
    return;
  }
  if (code != KIV_IPC_OK) _logCode("KivRPC::write() Failed writing data, Error=0x%lx", code);
}

void KivRIPC::write(signed char byte) { KivRIOStream::write(byte); }
void KivRIPC::write(unsigned short value) { KivRIOStream::write(value); }
void KivRIPC::write(long value) { KivRIOStream::write(value); }
void KivRIPC::write(KivString const &text) { KivRIOStream::write(text); }

long KivRIPC::read(signed char *buffer, long offset, long count) {
  if (!buffer || count <= 0 || offset < 0) return 0;
  // A channel never written holds nothing, as an empty one.
  if (!_sending) return 0;
  if (!_receiving) {
    long code = _openReceiving();
    if (code != 0) {
      _logCode("KivRPC::read() Failed opening IPC, Error=0x%lx", code);
      return 0;
    }
  }
  uint32_t want =
      static_cast<unsigned long>(count) > kMaxSpill ? kMaxSpill : static_cast<uint32_t>(count);
  uint32_t got = 0;
  long code = _KivIPCReceive(&_receiving, _channel & 0xFFFF, _flags & 0xFFFF, buffer + offset, want,
                             &got, &_mode, &_messageID, _receiveWait);
  if (code != KIV_IPC_OK) {
    got = 0;
    if (code != KIV_IPC_EMPTY) {
      _logCode("KivRPC::read() Failed reading data, Error=0x%lx", code);
      return 0;
    }
  }
  // The overflow's bytes follow the channel's.
  if (got < want) got += _takeSpilled(buffer + offset + got, want - got);
  return static_cast<long>(got);
}

int KivRIPC::isEmpty() {
  if (_spillEnd != _spillStart) return 0;
  if (!_sending) return 1;
  if (!_receiving && _openReceiving() != 0) return 1;
  uint32_t got = 0;
  long code = _KivIPCReceive(&_receiving, _channel & 0xFFFF, _flags & 0xFFFF, nullptr, 0, &got,
                             &_mode, &_messageID, _receiveWait);
  return code == KIV_IPC_EMPTY ? 1 : 0;
}

void kivIpcClassRegister() { KivFactory::registerInternalClass(new KivIPC(), new KivRIPC()); }
