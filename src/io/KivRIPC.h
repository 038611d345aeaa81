// KivRIPC: the real object of a KivIPC: the channel's settings, its
// sending and receiving handles and descriptor, and the overflow that holds
// written bytes the channel had no room for.
#ifndef KIV_IO_KIVRIPC_H
#define KIV_IO_KIVRIPC_H

#include <KivIPC.h>

#include <cstdint>

#include "io/KivRIOStream.h"
#include "native/_KivIPC.h"

class KivRIPC : public KivRIOStream {
  KIV_REAL_CLASS(KivIPC)

 public:
  KivRIPC();
  ~KivRIPC() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;

 private:
  // Opens the receiving side from the descriptor: 0 or the native code.
  long _openReceiving();
  // Appends to the overflow; false when it cannot grow (logged).
  bool _spill(signed char const *bytes, uint32_t length);
  // Takes up to length bytes from the overflow: the count.
  uint32_t _takeSpilled(signed char *buffer, uint32_t length);
  void _logCode(char const *format, long code);

  uint32_t _messageID;
  uint32_t _mode;
  int32_t _direction;
  int32_t _channelCount;
  uint32_t _channelSize;
  int32_t _flags;
  int32_t _channel;
  int32_t _kind;
  int32_t _receiveWait;
  int32_t _sendWait;
  KivIPCHandle _sending;
  KivIPCHandle _receiving;
  uintptr_t _descriptor;
  // The overflow: bytes [_spillStart, _spillEnd) of _spillBuffer.
  signed char *_spillBuffer;
  uint32_t _spillStart;
  uint32_t _spillEnd;
  uint32_t _spillCapacity;
};

// Registers the channel stream's prototype with the factory.
KIV_INTERNAL void kivIpcClassRegister();

#endif
