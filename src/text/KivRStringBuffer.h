// KivRStringBuffer: the real object of a KivStringBuffer.
//
// Storage: `capacity` units from the library's allocator, of which `length`
// are in use and the one at `length` is 0 (no storage: null, 0, 0).
#ifndef KIV_TEXT_KIVRSTRINGBUFFER_H
#define KIV_TEXT_KIVRSTRINGBUFFER_H

#include <KivStringBuffer.h>

#include <cstdint>

class KivRStringBuffer : public KivRObject {
  KIV_REAL_CLASS(KivStringBuffer)

 public:
  KivRStringBuffer() : _characters(nullptr), _length(0), _capacity(0) {}
  ~KivRStringBuffer() override;

  KivObject createAnother() override;
  // A new string holding a copy of the units; the null object when empty.
  KivString toString() override;

  // Appends without making a handle (the constructors use it before any
  // handle holds the buffer).
  void appendString(KivString const &text);

  // The number of units the storage holds (capacity () answers the length).
  int64_t storageUnits() const { return _capacity; }

 private:
  template <class Unit>
  void appendUnits(Unit const *units, int64_t n);
  // New storage of exactly `units` units holding the first `keep` units and
  // zeros after; false (nothing changed) on failure.
  bool resize(int64_t units, int64_t keep);
  void insertUnits(long offset, unsigned short const *units, int64_t n);
  KivStringBuffer self();

  unsigned short *_characters;
  int32_t _length;
  int64_t _capacity;
};

#endif
