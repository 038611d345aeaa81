// KivRTCPBufferStream: the real object of a KivTCPBufferStream: an input
// buffer (received bytes, the next one to deliver) and an output buffer
// (bytes gathered to send), each of 32,767 bytes made on first use, and the
// end of the last line read.
#ifndef KIV_NET_KIVRTCPBUFFERSTREAM_H
#define KIV_NET_KIVRTCPBUFFERSTREAM_H

#include <KivTCPBufferStream.h>

#include <cstdint>

#include "net/KivRTCPStream.h"

class KivRTCPBufferStream : public KivRTCPStream {
  KIV_REAL_CLASS(KivTCPBufferStream)

 public:
  static constexpr long kBufferSize = 32767;
  // A line reaching this many bytes without its end closes the stream.
  static constexpr long kLineLimit = 1048576;

  KivRTCPBufferStream();
  ~KivRTCPBufferStream() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  long _bufferedInput() override { return _input ? static_cast<long>(_end) - _position : 0; }

 protected:
  // Refills the input buffer with one receive: the count, or -1.
  long _readBuffer();

 private:
  // Skips an LF that directly follows the CR that ended the last line.
  void _skipLineFeed();

  int32_t _end;       // bytes received into the input buffer
  int32_t _position;  // the next of them to deliver
  int32_t _gathered;  // bytes gathered in the output buffer
  signed char *_input;
  signed char *_output;
  unsigned char _lastLineEnd;  // 13: an LF that comes next belongs to the last line
};

#endif
