// KivRListEntry: one entry of a list, its view flags and its element.
//
// The entry holds one counted reference on its element's real object (null
// for none). Copying adds a reference; assignment and setObject take the new
// reference before they let the old one go, so the entry is whole when an
// element's destruction runs. Allocated one by one from the library's
// allocator.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVRLISTENTRY_H
#define KIV_COLLECTIONS_ELEMENTS_KIVRLISTENTRY_H

#include <KivObject.h>

#include <cstdint>

class KivRListEntry {
 public:
  enum : uint32_t {
    kivHidden = 1,
    kivCollapsed = 2,
    kivFiltered = 4,
    kivRootMost = 8,
    kivHasChildren = 16
  };

  KivRListEntry() : _flags(0), _object(nullptr) {}
  KivRListEntry(KivRListEntry const &other) : _flags(other._flags), _object(other._object) {
    if (_object != nullptr) _object->addRef();
  }
  KivRListEntry &operator=(KivRListEntry const &other) {
    if (this == &other) return *this;
    _flags = other._flags;
    setObject(other._object);
    return *this;
  }
  ~KivRListEntry() { setObject(nullptr); }

  void hide() { _flags |= kivHidden; }
  void unhide() { _flags &= ~static_cast<uint32_t>(kivHidden); }
  void collapse() { _flags |= kivCollapsed; }
  void expand() { _flags &= ~static_cast<uint32_t>(kivCollapsed); }
  void filter() { _flags |= kivFiltered; }
  void unfilter() { _flags &= ~static_cast<uint32_t>(kivFiltered); }

  // The flag's own value (4 for a filtered entry, not 1).
  int isHidden() const { return static_cast<int>(_flags & kivHidden); }
  int isFiltered() const { return static_cast<int>(_flags & kivFiltered); }
  int hasChildren() const { return static_cast<int>(_flags & kivHasChildren); }
  int isRootMost() const { return static_cast<int>(_flags & kivRootMost); }

  uint32_t flags() const { return _flags; }
  // Restores the flags as a whole (an entry read back with its flags).
  void setFlags(uint32_t flags) { _flags = flags; }
  KivRObject *getObject() const { return _object; }
  // Holds object (may be null) in place of the old element.
  void setObject(KivRObject *object) {
    if (object != nullptr) object->addRef();
    KivRObject *old = _object;
    _object = object;
    if (old != nullptr) old->release();
  }

  KIV_CLASS_ALLOCATOR

 private:
  uint32_t _flags;
  KivRObject *_object;
};

#endif
