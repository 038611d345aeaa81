// KivRInteger: the real object of a KivInteger.
#ifndef KIV_TEXT_KIVRINTEGER_H
#define KIV_TEXT_KIVRINTEGER_H

#include <KivInteger.h>

#include <cstdint>

class KivRInteger : public KivRObject {
  KIV_REAL_CLASS(KivInteger)

 public:
  KivRInteger() : _value(0) {}

  KivObject createAnother() override;
  // Never equal to anything, not even an integer of the same value.
  int equals(KivObject const &other) override;
  // Decimal text of the value.
  KivString toString() override;

 private:
  int32_t _value;
};

#endif
