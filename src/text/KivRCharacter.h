// KivRCharacter: the real object of a KivCharacter handle, a boxed 32-bit
// character value.
#ifndef KIV_TEXT_KIVRCHARACTER_H
#define KIV_TEXT_KIVRCHARACTER_H

#include <KivCharacter.h>

#include <cstdint>

class KivRCharacter : public KivRObject {
 public:
  typedef KivRObject KivKindBase;
  static constexpr long kivKindKey = KivCharacter::kivKindKey;

  KivRCharacter() : _value(0) {}

  // A new default instance.
  KivObject createAnother() override;
  // Never equal to anything.
  int equals(KivObject const &other) override;
  // The value as decimal text.
  KivString toString() override;

  long getClassID() override;
  long getActualClassID() override;
  static long getStaticClassID();
  int isBridge() override { return 0; }
  uint32_t const *_kivKindWords() const override { return kivKindWords<KivRCharacter>.w; }

  int32_t value() const { return _value; }
  void setValue(int32_t v) { _value = v; }

 private:
  int32_t _value;
};

// The class ID of KivCharacter: the tag of its name.
KIV_INTERNAL long kivCharacterGetClassID();

#endif
