// KivRBinary: the real object of a KivBinary, a growable byte buffer with
// one position for reading and writing.
//
// Invariant: 0 <= position <= length <= capacity, and the buffer holds
// bytes 0 ... length - 1 (null until the first write that stores bytes).
#ifndef KIV_IO_KIVRBINARY_H
#define KIV_IO_KIVRBINARY_H

#include <KivBinary.h>

#include <cstdint>

#include "io/KivRIOStream.h"

class KivRBinary : public KivRIOStream {
  KIV_REAL_CLASS(KivBinary)

 public:
  KivRBinary();
  ~KivRBinary() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivDOMNode cloneNode(int deep) override;

  void close() override;
  signed char readByte() override;
  long read(signed char *buffer, long offset, long count) override;
  void write(signed char *buffer, long offset, long count) override;
  void write(signed char byte) override;
  void write(unsigned short value) override;
  void write(long value) override;
  void write(KivString const &text) override;
  long length() override;

  // The buffer's size in bytes (for tests of its growth).
  long _capacityForTest() const { return _capacity; }

 protected:
  int _lineFetch() override;
  void _lineStepBack() override;

 private:
  signed char *_buffer;
  int32_t _inUse;
  int32_t _length;
  int32_t _capacity;
  int32_t _position;
};

#endif
