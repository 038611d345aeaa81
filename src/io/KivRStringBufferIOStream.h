// KivRStringBufferIOStream: the real object of a KivStringBufferIOStream, a
// growable text of 16-bit units with a read position.
//
// Invariant: 0 <= position <= length; once the buffer exists it holds
// length units followed by a unit 0 (length + 1 <= capacity).
#ifndef KIV_IO_KIVRSTRINGBUFFERIOSTREAM_H
#define KIV_IO_KIVRSTRINGBUFFERIOSTREAM_H

#include <KivStringBufferIOStream.h>

#include <cstdint>

#include "io/KivRIOStream.h"

class KivRStringBufferIOStream : public KivRIOStream {
  KIV_REAL_CLASS(KivStringBufferIOStream)

 public:
  KivRStringBufferIOStream();
  ~KivRStringBufferIOStream() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;

 private:
  // Room for count more units and the unit 0 after them; false (logged)
  // when the text would pass its limit or the buffer cannot grow.
  bool _makeRoom(int64_t count);

  unsigned short *_buffer;
  int32_t _length;
  int32_t _capacity;
  int32_t _open;
  int32_t _position;
};

#endif
