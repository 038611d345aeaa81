// KivRTagManager: the real object of a KivTagManager, the tag dictionary
// (its name spaces and every block of numbers they hand out).
//
// The dictionary's classes (KivRTagEntry, KivRTagNameSpace, KivRTagManager,
// with KivTagRange and the hash index) share these rules. Every public
// method takes the dictionary's numbered lock (kivLockTags, recursive) for
// its whole call; the dictionary's own calls between its objects go through
// the unlocked helpers (names beginning with an underscore), always under
// that lock.
//
// Ownership: the manager owns every range and holds a heap handle on every
// name space; a range holds a handle on its name space and a heap handle on
// each entry it numbered; a name space holds a counted reference on each
// entry of its set and a plain pointer to its manager, cleared when the
// manager goes.
#ifndef KIV_XML_KIVRTAGMANAGER_H
#define KIV_XML_KIVRTAGMANAGER_H

#include <KivTagManager.h>

#include <cstdint>

#include "collections/_KivBlockList.h"
#include "xml/KivRTagNameSpace.h"
#include "xml/KivRTagRange.h"
#include "xml/KivTagKey.h"

class KivRString;

class KivRTagManager : public KivRObject {
  KIV_REAL_CLASS(KivTagManager)

 public:
  KivRTagManager();
  ~KivRTagManager() override;

  KivObject createAnother() override;
  int equals(KivObject const &other) override;
  KivString toString() override;

  // The next free number.
  long getTags();

  // Unlocked helpers.
  // Interns a name (a string or 8-bit text) in the current name space.
  long _add(KivRString *name, signed char const *text);
  // The number of a known name of the current name space, straight from its
  // hash index; false when the index cannot answer (the caller then interns).
  bool _knownTag(KivTagKeyView const &key, long *tag) const {
    return _current != nullptr && _current->_knownTag(key, tag);
  }
  KivString _tagToName(long tag);
  // The first of n reserved numbers, or 0 (logged) when they would pass
  // 0x7FFFFFFF.
  long _getNextRange(long n);
  void _addRange(KivTagRange *range);
  KivTagRange *_rangeOf(long tag);
  KivTagEntry *_entryOf(long tag);
  // Stops the current name space's hash index (its ordered set answers).
  void _stopIndex() {
    if (_current != nullptr) _current->_stopIndex();
  }

 private:
  // True when [first, last] meets a registered block.
  bool _overlaps(int64_t first, int64_t last);

  _KivBlockList _nameSpaces;   // heap KivTagNameSpace handles, sorted by name, then URL
  KivTagRangeList _ranges;     // every range of every name space; owned
  KivRTagNameSpace *_current;  // one counted reference
  int64_t _nextFree;
};

#endif
