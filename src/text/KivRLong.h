// KivRLong: the real object of a KivLong.
#ifndef KIV_TEXT_KIVRLONG_H
#define KIV_TEXT_KIVRLONG_H

#include <KivLong.h>

#include <cstdint>

class KivRLong : public KivRObject {
  KIV_REAL_CLASS(KivLong)

 public:
  KivRLong() : _value(0) {}

  KivObject createAnother() override;
  // Never equal to anything, not even a long of the same value.
  int equals(KivObject const &other) override;
  // Decimal text of the value.
  KivString toString() override;

 private:
  int64_t _value;
};

#endif
