// KivRTagEntry: the real object of a KivTagEntry, one name of the tag
// dictionary with its number.
//
// The dictionary's rules (its lock, its unlocked helpers, who owns what) are
// written in src/xml/KivRTagManager.h. An entry's name is a string that it
// holds a reference on, or, for a name space's search key, a borrowed string
// or borrowed 8-bit text. The hash index that copied an entry's name
// (KivTagIndex) reads the entry's fields directly.
#ifndef KIV_XML_KIVRTAGENTRY_H
#define KIV_XML_KIVRTAGENTRY_H

#include <KivTagEntry.h>

#include <cstdint>

#include "xml/KivTagKey.h"

class KivRString;
class KivTagIndex;

// The kind of a search key, whose name is borrowed.
constexpr int16_t kKivTagSearchKey = 99;

class KivRTagEntry : public KivRObject {
  KIV_REAL_CLASS(KivTagEntry)

 public:
  KivRTagEntry();
  // An entry held in place (a name space's search key): its owner holds one
  // reference.
  struct InPlace {};
  explicit KivRTagEntry(InPlace);
  ~KivRTagEntry() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  // Unlocked helpers.
  // The search key over a string that the caller keeps alive (no reference).
  void _borrow(KivRString *name);
  // The search key over 8-bit text (length from its terminator).
  void _borrow(signed char const *text);
  // Takes a reference on name and stores it, kind 0.
  void _own(KivRString *name);
  // Lets go of the name (releasing it when owned).
  void _drop();
  // A search key lets go of its borrowed name.
  void _unborrow();
  // The name as a look-up key.
  KivTagKeyView _view() const { return KivTagKeyView{_hash, _length, _units, _text}; }
  long _getTag() const { return _tag; }
  // Renumbers the entry (telling its index first).
  void _setTag(long tag) {
    _unindex();
    _tag = static_cast<int32_t>(tag);
  }
  // The name the entry holds a reference on, or null (a search key).
  KivRString *_ownedName() const { return _owns ? _name : nullptr; }

 private:
  friend class KivTagIndex;

  // Tells the index holding this entry that its name or number changes.
  void _unindex() {
    if (_indexedIn != nullptr) _unindexSlow();
  }
  void _unindexSlow();
  // Stores name (no reference taken) with its units, length and hash, after
  // the caller has let go of the old one.
  void _setName(KivRString *name);

  // The name: a string (_name, its units and length) or, for a search key
  // over 8-bit text, that text (_text and its length). _hash is the name's
  // hash (kivTagHash), the same for both forms of one name.
  KivRString *_name;
  unsigned short const *_units;
  unsigned char const *_text;
  int32_t _length;
  uint32_t _hash;
  int32_t _tag;
  int16_t _kind;
  bool _owns;               // _name holds a reference
  KivTagIndex *_indexedIn;  // the index that copied the name, or null
};

// Entry order: units (bytes as their unsigned values) compared over the full
// length, a shorter name first on a common prefix.
int kivTagEntryLess(void *a, void *b);
// True when entry e has key's name.
bool kivTagEntryHasName(KivRTagEntry const *e, KivTagKeyView const &key);
// The name of an entry, or an empty handle.
KivString kivTagEntryGetName(KivTagEntry const *entry);

#endif
