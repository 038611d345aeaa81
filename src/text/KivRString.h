// KivRString: the real object of a KivString, and its construction.
//
// A string built from text is one block of the library's allocator: the
// object, then length + 1 units, the last one 0; `characters` points just past
// the object. The default instance (the constructor without arguments,
// createAnother, the factory's prototype) has no storage and length 0, and
// every operation treats it as the empty string. Nothing writes the units
// after construction.
//
// The last release runs the destructor chain (the base's clean-up and the
// instance accounting hook) and the class's operator delete hands the one
// block back to the allocator.
#ifndef KIV_TEXT_KIVRSTRING_H
#define KIV_TEXT_KIVRSTRING_H

#include <KivString.h>

#include <cstdint>

#include "core/KivObjectInternals.h"

// Accepted by the construction functions and not used.
class KivRPooledMemoryAllocator;

class KivRString : public KivRObject {
  KIV_REAL_CLASS(KivString)

 public:
  KivRString();
  ~KivRString() override;

  KivObject createAnother() override;
  KivString toString() override;
  long getKivClassID() override;
  int isOfType(long classID) override;
  KivObject *newBridge() override;

  // New strings (reference count 0) from 8-bit and 16-bit text; null when the
  // block cannot be allocated or the length does not fit the 32-bit field.
  static KivRString *newString(signed char *text, long offset, long count);
  static KivRString *newString(signed char *text, long offset, long count,
                               KivRPooledMemoryAllocator *allocator);
  static KivRString *newString(unsigned short *text, long offset, long count,
                               KivRPooledMemoryAllocator *allocator);
  // Frees a string that no handle holds and nulls the pointer.
  static void freeString(KivRString *&string);
  // Start-up and shut-down of the class: nothing to do.
  static void init();
  static void destroy();

  // The units (never null: the default instance answers an empty text) and
  // the length, for the library's own fast paths.
  unsigned short const *units() const { return _characters != nullptr ? _characters : kEmpty; }
  int32_t size() const { return _length; }

  // A new string of `length` units copied from `units` (no terminator
  // needed), or of the units of a and b; null on failure.
  static KivRString *fromUnits(unsigned short const *units, int64_t length);
  static KivRString *joined(unsigned short const *a, int64_t na, unsigned short const *b,
                            int64_t nb);

 protected:
  // One block for the object and length + 1 units, the object built in
  // place, characters set, length 0. Null on failure or for a length that
  // does not fit.
  static KivRString *_allocRString(long length);
  static KivRString *_allocUnits(int64_t length);

 private:
  static unsigned short const kEmpty[1];
  unsigned short *_characters;
  int32_t _length;
};

// A new handle on a real string (a counted reference), without the generic
// handle construction: the library's own fast path from a known real string.
inline KivString kivStringWrap(KivRString *s) {
  KivString h;
  if (s != nullptr) {
    s->KivRObject::addRef();
    KivObjectInternals::adopt(h, s);
  }
  return h;
}

// The real string of a handle when it is one (null for the null object and
// for a caller's class).
inline KivRString *kivStringUnwrap(KivString const &s) {
  KivBridgeToObject *t = s.getRealObj();
  if (t == nullptr || !kivIsRealObject(t)) return nullptr;
  return KivBridgeCore::asReal<KivRString>(static_cast<KivRObject *>(t));
}

#endif
