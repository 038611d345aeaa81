// KivRTCPPacketStream: the real object of a KivTCPPacketStream. One buffer,
// made on first use, serves both directions: 8 bytes of header room, then
// up to 32,767 bytes of payload (received or to send).
#ifndef KIV_NET_KIVRTCPPACKETSTREAM_H
#define KIV_NET_KIVRTCPPACKETSTREAM_H

#include <KivTCPPacketStream.h>

#include <cstdint>

#include "net/KivRTCPStream.h"

class KivRTCPPacketStream : public KivRTCPStream {
  KIV_REAL_CLASS(KivTCPPacketStream)

 public:
  // The payload of a full packet, and the header's size on the wire.
  static constexpr long kPacketSize = 32767;
  static constexpr long kHeaderSize = 8;

  KivRTCPPacketStream();
  ~KivRTCPPacketStream() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  long _bufferedInput() override { return _reading != 0 ? static_cast<long>(_end) - _position : 0; }
  // kivTcpPacketStreamState's answer (net/KivTCPStreamInternals.h).
  long _messageState() const;
  // Closes the connection without the flush of close.
  void _cut() { _fault(); }

 protected:
  // What _readPacket met: a packet (its payload length), nothing before a
  // message's first header (the stream stays usable), or a fault (the
  // stream is closed).
  enum : long { kNothing = -1, kFault = -2 };
  long _readPacket();
  static void _parseHeader(KivIOPacketHeader &header, signed char *bytes);

 private:
  bool _haveBuffer();
  // Sends the header and count payload bytes in one send; answers the
  // payload bytes sent. A failure closes the stream.
  long _sendPacket(long count);
  // Drops the received packet: the buffer is empty for writing.
  void _leaveReading();
  // Ends a bad or cut packet: one warning, the connection closed unflushed.
  void _fault();
  signed char *_payload() { return _buffer + kHeaderSize; }

  int32_t _endOfMessage;  // the reader took the message's last packet
  int32_t _end;           // reading: the payload length of the packet held
  int32_t _position;      // reading: the next byte to deliver; writing: bytes buffered
  int32_t _reading;       // the buffer holds received bytes
  int32_t _inMessage;     // a full packet was read: the message goes on
  int32_t _pending;       // a message is being written and was not flushed
  signed char *_buffer;
};

#endif
