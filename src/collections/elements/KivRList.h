// KivRList: the real object of a list.
//
// Entries are KivRListEntry records in a contiguous vector, in list order;
// the list owns the records and holds one reference on each element. A
// removal or replacement takes the entry out of the vector (or puts the new
// element in) before the old element is released, so an element's
// destruction that reaches the list finds it whole.
//
// Visible positions: the list keeps the number of visible entries and the
// last (visible, raw) pair that a look-up found, both dropped by every
// change of entries, flags or viewHidden. A look-up walks from the nearest
// of the first entry and that pair, so that elementAt (i + 1) after
// elementAt (i), and size, cost O(1). Every change of the entries also bumps
// a 64-bit change counter. A derived class that changes entries or flags
// itself calls _entriesChanged ().
//
// Operations defined through others call them through the list's own
// virtual table, so a derived list changes them by overriding.
//
// The XML form: the list prints its content itself at the writer's probe
// and content steps, "<Entries>", each visible entry (none for a list met
// again on the same write), "</Entries>", then its children but those named
// "Entries". While it is read it keeps an entries handler of its own in the
// parser (_beginFromXML to _endFromXML) and the handler it replaced.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVRLIST_H
#define KIV_COLLECTIONS_ELEMENTS_KIVRLIST_H

#include <KivList.h>

#include <cstdint>

#include "collections/_KivVoidPtrVector.h"
#include "collections/elements/KivRListEntry.h"
#include "xml/KivRDOMElement.h"

class _KivListEntriesHandler;
class KivXMLParserEventHandler;

class KivRList : public KivRDOMElement {
  KIV_REAL_CLASS(KivList)

 public:
  KivRList();
  ~KivRList() override;

  KivObject createAnother() override;
  long getKivClassID() override;
  int isOfType(long classID) override;
  int hasChildNodes() override;
  int serializeAsXML(KivDOMWriter &writer) override;
  void _beginFromXML(KivXMLParser &parser) override;
  void _endFromXML(long flags, KivXMLParser &parser) override;

  // The number of entries, hidden and filtered ones included.
  long getSize() const { return static_cast<long>(_entries.size()); }
  // The entry at visible position i, or null.
  KivRListEntry *_getEntry(long i);
  // The entry at raw position i, or null.
  KivRListEntry *_rawEntry(long i) const {
    return i >= 0 && i < getSize() ? static_cast<KivRListEntry *>(_entries.begin[i]) : nullptr;
  }
  // The raw position of visible position i, or -1.
  long _rawPosition(long i);
  // Bumped by every change of the entries (added, removed, replaced).
  uint64_t _changeCount() const { return _changes; }

 protected:
  // A derived class that changed entries (or their flags) itself.
  void _entriesChanged();
  // Flags or viewHidden changed: the visible view is to be counted again.
  void _viewChanged();
  bool _isVisible(KivRListEntry const *entry) const {
    uint32_t const f = entry->flags();
    return (f & KivRListEntry::kivFiltered) == 0 &&
           ((f & KivRListEntry::kivHidden) == 0 || _viewHidden != 0);
  }

 private:
  // Inserts an entry holding object before raw position i (clamped to
  // 0 .. getSize); 0 when the record or the vector cannot grow.
  int _insert(long i, KivRObject *object);
  // The element of e if it may stand in an entry (not empty, not this
  // list), else null.
  KivRObject *_acceptable(KivDOMElement const &e);
  // The flags of the entry at raw position index masked with mask; 0 when
  // there is no such entry.
  int _rawFlag(long index, uint32_t mask) const;

  _KivVoidPtrVector _entries;
  int32_t _viewHidden;
  // Visible count (-1: unknown) and the last (visible, raw) pair (-1: none).
  long _visibleCount;
  long _cursorVisible;
  long _cursorRaw;
  uint64_t _changes;
  // The entries handler while the list is read from XML (owned), else null.
  _KivListEntriesHandler *_reader;
};

#endif
