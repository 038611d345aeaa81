// The channel interface: a channel record over a queue or a pipe object.
#include "native/_KivIPC.h"

#include <cstring>

#include "native/_KivIPCMessageQueue.h"
#include "native/_KivIPCPipes.h"

namespace {

// The side a record belongs to. channelOf needs it to give the two ends of a two-way connection
// opposite channels.
constexpr uint16_t kCreator = 1;
constexpr uint16_t kOpener = 2;
// Written into the prefix by createQueue and demanded by openQueue, so both ends must agree on it.
constexpr uint32_t kPrefixVersion = 1;

// Low byte first, whatever the machine's own order or alignment: 0x1234 is stored as 34 12. st16
// drops the bits above 16.
inline uint16_t ld16(unsigned char const *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void st16(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Allocates and fills a channel record. On failure *out is untouched and the transport still
// belongs to the caller, which has to close it.
long newRecord(uint16_t type, uint16_t role, uint16_t duplex, uintptr_t transport,
               KivIPCHandle *out) {
  void *p = nullptr;
  KivIPCHandle h = 0;
  long code = _KivMMAllocLocked(sizeof(KivIPCRecord), &h, &p, 1, __FILE__, __LINE__);
  if (code != KIV_MM_OK) return code;
  auto *r = static_cast<KivIPCRecord *>(p);
  *r = KivIPCRecord{type, role, duplex, h, transport};
  _KivMMUnlock(h, __FILE__, __LINE__);
  *out = h;
  return KIV_IPC_OK;
}

// Locks the record behind *handle; the caller unlocks it.
long lockRecord(KivIPCHandle handle, KivIPCRecord **r) {
  if (handle == 0) return KIV_IPC_BAD_ARGUMENT;
  void *p = nullptr;
  if (_KivMMLock(handle, &p, __FILE__, __LINE__) != KIV_MM_OK || !p) return KIV_IPC_LOCK_FAILED;
  *r = static_cast<KivIPCRecord *>(p);
  // A type outside 1 to 3 cannot come from newRecord's callers, so the handle is not a channel.
  // The lock is given back here: after an error the caller has nothing to unlock.
  if ((*r)->type < 1 || (*r)->type > 3) {
    _KivMMUnlock(handle, __FILE__, __LINE__);
    return KIV_IPC_BAD_ARGUMENT;
  }
  return KIV_IPC_OK;
}

// The channel of a connection: with duplex 2 connection c owns 2c and 2c + 1;
// the creator sends on 2c + 1 and receives on 2c, the opener the reverse.
long channelOf(KivIPCRecord const *r, long connection, long flags, bool sending) {
  if (connection < 0) return -1;
  // Without duplex 2 the connection number is the channel number, and KIV_IPC_SWAP has no effect.
  if (r->duplex != 2) return connection;
  if (connection > 0xFFFF) return -1;
  // The two ends meet on one channel. On connection 3 the creator sends with true == true, odd, so
  // channel 7; the opener receives with false == false, also odd, so 7 again. The other direction
  // uses 6.
  bool odd = (r->role == kCreator) == sending;
  // Swapping picks the channel of the opposite direction, so an end can, for instance, receive on
  // the channel it normally sends on.
  if (flags & KIV_IPC_SWAP) odd = !odd;
  return 2 * connection + (odd ? 1 : 0);
}

// Closes the queue or pipe object of a channel.
long closeTransport(uint16_t type, uintptr_t *transport, long timeout) {
  return type == KIV_IPC_TYPE_PIPE ? _KivPipeClose(transport, timeout)
                                   : _KivMQClose(transport, timeout);
}

// Locks the record behind *handle and finds the channel that a connection
// sends or receives on; the caller unlocks the record.
long lockChannel(KivIPCHandle *handle, long connection, long flags, bool sending, KivIPCRecord **r,
                 long *channel) {
  if (!handle) return KIV_IPC_BAD_ARGUMENT;
  long code = lockRecord(*handle, r);
  if (code != KIV_IPC_OK) return code;
  *channel = channelOf(*r, connection, flags, sending);
  // A negative channel marks a connection out of range. The record is unlocked before the error is
  // returned, so callers unlock after KIV_IPC_OK alone.
  if (*channel >= 0) return KIV_IPC_OK;
  _KivMMUnlock(*handle, __FILE__, __LINE__);
  return KIV_IPC_BAD_ARGUMENT;
}

// Runs f on the pipe object of a type-3 channel; other types: KIV_IPC_NOT_SUPPORTED.
template <class F>
long onPipe(KivIPCHandle handle, F f) {
  KivIPCRecord *r = nullptr;
  long code = lockRecord(handle, &r);
  if (code != KIV_IPC_OK) return code;
  // f runs while the record is locked, and the unlock follows whatever f answers.
  code = r->type == KIV_IPC_TYPE_PIPE ? f(r->transport) : KIV_IPC_NOT_SUPPORTED;
  _KivMMUnlock(handle, __FILE__, __LINE__);
  return code;
}

// Puts a prefix before the user data and hands both to the queue as one block. The prefix carries
// duplex to the opener, since the queue is told a channel count and not how the channels are
// paired.
long createQueue(long type, long mode, long channels, uint32_t channelSize, long timeout,
                 long duplex, void const *userData, unsigned short length, uintptr_t *descriptor,
                 uintptr_t *transport) {
  if (length > KIV_MQ_MAX_USER_DATA || (length && !userData) || !descriptor)
    return KIV_IPC_BAD_ARGUMENT;
  KivMemHandle temp = 0;
  void *p = nullptr;
  uint32_t total = KIV_MQ_PREFIX_SIZE + length;
  long code = _KivMMAllocLocked(total, &temp, &p, 0, __FILE__, __LINE__);
  if (code != KIV_MM_OK) return code;
  auto *b = static_cast<unsigned char *>(p);
  // Prefix layout in 16-bit fields: its own size at 0, the version at 2, zero at 4, duplex at 6.
  // The user data follows, and openQueue checks all four.
  st16(b, KIV_MQ_PREFIX_SIZE);
  st16(b + 2, kPrefixVersion);
  st16(b + 4, 0);
  st16(b + 6, static_cast<uint32_t>(duplex));
  if (length) std::memcpy(b + KIV_MQ_PREFIX_SIZE, userData, length);
  KivMQHandle q = 0;
  code = _KivMQCreate(type, mode, channels, channelSize, timeout, b,
                      static_cast<unsigned short>(total), descriptor, &q);
  _KivMMFreeLocked(&temp, __FILE__, __LINE__);
  *transport = q;
  return code;
}

// Opens a queue, checks the prefix that createQueue wrote, and passes the user data behind it to
// the caller.
long openQueue(uintptr_t descriptor, long type, long timeout, void *userData,
               unsigned short *userDataLength, uintptr_t *transport, long *mode, long *channels,
               uint32_t *channelSize, long *duplex) {
  // Without both a buffer and its length no user data is wanted, but the prefix is still read.
  uint32_t wanted = userDataLength && userData ? *userDataLength : 0;
  uint32_t room = KIV_MQ_PREFIX_SIZE + wanted;
  // The length travels as an unsigned short. A caller offering 65535 bytes would exceed it once
  // the prefix is added.
  if (room > 0xFFFF) room = 0xFFFF;
  KivMemHandle temp = 0;
  void *p = nullptr;
  long code = _KivMMAllocLocked(room, &temp, &p, 0, __FILE__, __LINE__);
  if (code != KIV_MM_OK) return code;
  auto *b = static_cast<unsigned char *>(p);
  // Goes in as the room in the buffer and is read afterwards as the length of the block received.
  unsigned short got = static_cast<unsigned short>(room);
  KivMQHandle q = 0;
  code = _KivMQOpen(descriptor, type, timeout, b, &got, &q, mode, channels, channelSize);
  if (code == KIV_IPC_OK) {
    // A block too short for the prefix yields 0, which the test below rejects.
    uint32_t prefix = got >= KIV_MQ_PREFIX_SIZE ? ld16(b) : 0;
    uint32_t d = got >= KIV_MQ_PREFIX_SIZE ? ld16(b + 6) : 0;
    if (prefix < KIV_MQ_PREFIX_SIZE || prefix > got || ld16(b + 2) != kPrefixVersion ||
        ld16(b + 4) != 0 || d > 2) {
      // The queue was opened before its prefix could be judged, so it has to be closed again.
      _KivMQClose(&q, timeout);
      code = KIV_IPC_BAD_PREFIX;
    } else {
      uint32_t n = got - prefix;
      if (n > wanted) n = wanted;
      // The data starts where the stored prefix size says, so a prefix longer than
      // KIV_MQ_PREFIX_SIZE is skipped whole.
      if (n) std::memcpy(userData, b + prefix, n);
      if (userDataLength) *userDataLength = static_cast<unsigned short>(n);
      *duplex = static_cast<long>(d);
    }
  }
  _KivMMFreeLocked(&temp, __FILE__, __LINE__);
  *transport = q;
  return code;
}

}  // namespace

// Makes the transport first and the record second. *handle is zero after an argument error or a
// failed transport.
long _KivIPCCreate(long type, long mode, long duplex, long connections, uint32_t channelSize,
                   long timeout, void const *userData, unsigned short userDataLength,
                   uintptr_t *descriptor, KivIPCHandle *handle) {
  if (handle) *handle = 0;
  if (type < 1 || type > 3 || !handle) return KIV_IPC_BAD_ARGUMENT;
  if (mode < 0 || mode > 1 || duplex < 0 || duplex > 2 || connections < 1 || connections > 0xFFFF)
    return KIV_IPC_BAD_ARGUMENT;
  // Each two-way connection takes two channels, so with duplex 2 at most 32767 connections pass
  // the test below: 32767 gives 65534 channels, 32768 would give 65536.
  long channels = duplex == 2 ? connections * 2 : connections;
  if (channels > 0xFFFF) return KIV_IPC_BAD_ARGUMENT;
  uintptr_t transport = 0;
  long code;
  if (type == KIV_IPC_TYPE_PIPE) {
    // Duplex 2 and 0 each have a flag, and 1 is the absence of both. _KivIPCOpen decodes the flags
    // in the same way, so change the two together.
    uint32_t flags = (duplex == 2   ? KIV_PIPE_TWO_WAY
                      : duplex == 0 ? KIV_PIPE_TO_OPENER
                                    : 0u) |
                     (mode ? KIV_PIPE_MESSAGES : 0u);
    // A local copy, because the pipe call takes the size by pointer.
    uint32_t size = channelSize;
    code = _KivPipeCreate(flags, channels, &size, timeout, userData, userDataLength, &transport);
    if (code == KIV_IPC_OK && descriptor) *descriptor = 0;
  } else {
    code = createQueue(type, mode, channels, channelSize, timeout, duplex, userData, userDataLength,
                       descriptor, &transport);
  }
  if (code != KIV_IPC_OK) return code;
  code = newRecord(static_cast<uint16_t>(type), kCreator, static_cast<uint16_t>(duplex), transport,
                   handle);
  // Without a record nobody could reach the transport any more, so it is closed. The allocation's
  // code is returned, not that of the close.
  if (code != KIV_IPC_OK) closeTransport(static_cast<uint16_t>(type), &transport, timeout);
  return code;
}

long _KivIPCOpen(uintptr_t descriptor, long type, long timeout, void *userData,
                 unsigned short *userDataLength, KivIPCHandle *handle, long *mode,
                 long *connections, uint32_t *channelSize, long *duplex) {
  if (handle) *handle = 0;
  if (type < 1 || type > 3 || !handle) return KIV_IPC_BAD_ARGUMENT;
  uintptr_t transport = 0;
  long m = 0, channels = 0, d = 1;
  uint32_t size = 0;
  long code;
  if (type == KIV_IPC_TYPE_PIPE) {
    uint32_t flags = 0;
    // For a pipe the descriptor is taken as a memory handle, while queues use it as the number it
    // is.
    code = _KivPipeOpen(static_cast<KivMemHandle>(descriptor), timeout, userData, userDataLength,
                        &transport, &flags, &size, &channels);
    if (code == KIV_IPC_OK) {
      // The inverse of the flags set in _KivIPCCreate: two-way is 2, to-opener is 0, neither is 1.
      d = (flags & KIV_PIPE_TWO_WAY) ? 2 : (flags & KIV_PIPE_TO_OPENER) ? 0 : 1;
      m = (flags & KIV_PIPE_MESSAGES) ? 1 : 0;
    }
  } else {
    code = openQueue(descriptor, type, timeout, userData, userDataLength, &transport, &m, &channels,
                     &size, &d);
  }
  if (code != KIV_IPC_OK) return code;
  // The optional outputs below are written once the record exists, so a failure here leaves them
  // untouched. The user data may have been filled in already.
  code =
      newRecord(static_cast<uint16_t>(type), kOpener, static_cast<uint16_t>(d), transport, handle);
  if (code != KIV_IPC_OK) {
    closeTransport(static_cast<uint16_t>(type), &transport, timeout);
    return code;
  }
  if (mode) *mode = m;
  // Undoes the doubling done at creation: 10 channels with duplex 2 are 5 connections.
  if (connections) *connections = d == 2 ? channels / 2 : channels;
  if (channelSize) *channelSize = size;
  if (duplex) *duplex = d;
  return KIV_IPC_OK;
}

long _KivIPCClose(KivIPCHandle *handle, long timeout) {
  if (!handle || *handle == 0) return KIV_IPC_BAD_ARGUMENT;
  KivIPCRecord *r = nullptr;
  long code = lockRecord(*handle, &r);
  if (code != KIV_IPC_OK) return code;
  // Given the address of the field inside the record, so the close can show there whether the
  // transport is gone. If it is not, the record is kept and the caller can close again.
  code = closeTransport(r->type, &r->transport, timeout);
  if (r->transport != 0) {  // the transport is still there (its lock was not had)
    _KivMMUnlock(*handle, __FILE__, __LINE__);
    return code;
  }
  // The record goes even when the close reported an error, and that code is still returned.
  _KivMMFreeLocked(handle, __FILE__, __LINE__);
  return code;
}

// The record stays locked during the whole send, including any wait up to the timeout.
long _KivIPCSend(KivIPCHandle *handle, long connection, long flags, void const *data,
                 uint32_t length, uint32_t const *senderId, uint32_t *messageId, long timeout) {
  KivIPCRecord *r = nullptr;
  long channel = -1;
  long code = lockChannel(handle, connection, flags, true, &r, &channel);
  if (code != KIV_IPC_OK) return code;
  if (r->type == KIV_IPC_TYPE_PIPE)
    code = _KivPipeSend(r->transport, channel, flags, data, length, senderId, messageId, timeout);
  else
    code = _KivMQSend(r->transport, channel, flags, data, length, senderId, messageId, timeout);
  _KivMMUnlock(*handle, __FILE__, __LINE__);
  return code;
}

long _KivIPCReceive(KivIPCHandle *handle, long connection, long flags, void *buffer, uint32_t size,
                    uint32_t *count, uint32_t *senderId, uint32_t *messageId, long timeout) {
  // Cleared before the handle is looked at, so a bad handle or connection also reports 0 bytes.
  if (count) *count = 0;
  KivIPCRecord *r = nullptr;
  long channel = -1;
  // The false asks for the receiving channel, which with duplex 2 is the one the other end sends
  // on.
  long code = lockChannel(handle, connection, flags, false, &r, &channel);
  if (code != KIV_IPC_OK) return code;
  if (r->type == KIV_IPC_TYPE_PIPE)
    code = _KivPipeReceive(r->transport, channel, flags, buffer, size, count, senderId, messageId,
                           timeout);
  else
    code = _KivMQReceive(r->transport, channel, flags, buffer, size, count, senderId, messageId,
                         timeout);
  _KivMMUnlock(*handle, __FILE__, __LINE__);
  return code;
}

long _KivIPCDescribe(KivIPCHandle handle, KivMemHandle *text) {
  // Cleared first, so a queue channel, answered with KIV_IPC_NOT_SUPPORTED, leaves no stale handle
  // in *text.
  if (text) *text = 0;
  return onPipe(handle, [text](uintptr_t pipe) { return _KivPipeDescribe(pipe, text); });
}

// Like _KivIPCDescribe this is for pipes; a queue channel gives KIV_IPC_NOT_SUPPORTED and text is
// not looked at.
long _KivIPCAttach(KivIPCHandle handle, KivMemHandle text) {
  return onPipe(handle, [text](uintptr_t pipe) { return _KivPipeAttach(pipe, text); });
}
