// KivRTagNameSpace: the real object of a KivTagNameSpace, the names of one
// (name, URL) pair of the tag dictionary and the blocks of numbers it hands
// out. The dictionary's rules (lock, unlocked helpers, ownership) are
// written in src/xml/KivRTagManager.h.
#ifndef KIV_XML_KIVRTAGNAMESPACE_H
#define KIV_XML_KIVRTAGNAMESPACE_H

#include <KivString.h>
#include <KivTagNameSpace.h>

#include "collections/_KivOrderedSetImpl.h"
#include "xml/KivRTagEntry.h"
#include "xml/KivRTagRange.h"
#include "xml/KivTagIndex.h"
#include "xml/KivTagKey.h"

class KivRString;
class KivRTagManager;

class KivRTagNameSpace : public KivRObject {
  KIV_REAL_CLASS(KivTagNameSpace)

 public:
  KivRTagNameSpace();
  KivRTagNameSpace(KivRTagManager *manager, KivString const &name, KivString const &url);
  ~KivRTagNameSpace() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  // Unlocked helpers.
  // The entry of the 8-bit name, or null.
  KivRTagEntry *_findName(signed char const *text);
  // The number of name (a string or 8-bit text), adding it when new; 0 when
  // it cannot be numbered.
  long _add(KivRString *name, signed char const *text);
  long _lookUp(KivRString *name);
  // The number of a known name straight from the hash index, without the
  // interning path; false when the name is not there or the index cannot
  // answer.
  bool _knownTag(KivTagKeyView const &key, long *tag) const {
    return _index.complete() && _index.findTag(key, tag);
  }
  void _addRange(KivTagRange *range);
  // Makes range the one that numbers new names.
  void _setRange(KivTagRange *range) { _current = range; }
  // A new range with a block from the manager, registered with both; null
  // when no block can be reserved.
  KivTagRange *_newRange();
  // Adds entry (a new entry with its name and tag set) to the set; false
  // when it could not be stored.
  bool _insert(KivRTagEntry *entry);
  // Drops the ranges and the manager (the manager is going).
  void _detach();
  // Stops the hash index (the ordered set answers from then on).
  void _stopIndex() { _index.stop(); }
  KivString const &_getName() const { return _name; }
  KivString const &_getURL() const { return _url; }

 private:
  // The entry of the key's name, or null.
  KivRTagEntry *_find();
  // The number of the key's name into *tag; false when it is not known.
  bool _findTag(long *tag);

  KivRTagManager *_manager;
  KivTagRange *_current;
  KivTagRangeList _ranges;
  _KivOrderedSetImpl _entries;  // KivRTagEntry pointers, in entry order
  KivTagIndex _index;           // the same entries by hash
  KivRTagEntry _key;
  KivString _name;
  KivString _url;
};

#endif
