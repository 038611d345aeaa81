// _KivListEntriesHandler: the parser hook that a list installs while it is
// read from XML (KivRList::_beginFromXML), and that takes the list's
// "Entries" element and every element directly inside it, which it adds to
// the list as entries.
//
// It refers to its list without a counted reference: the list owns the
// handler and frees it in _endFromXML, or in its destructor when a failed
// run never ended the list. It holds the "Entries" element it took with one
// reference. The builder returns to the element that was current when an
// element began, so the handler sets no parent links.
//
// Lists nest: the handler a list found installed is kept here. When that is
// another list's entries handler, the new list element itself is offered to
// it first, so that a list standing directly inside another list's
// "Entries" becomes an entry of that list.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVLISTENTRIESHANDLER_H
#define KIV_COLLECTIONS_ELEMENTS_KIVLISTENTRIESHANDLER_H

#include <KivDOMElement.h>
#include <KivObject.h>
#include <KivXMLParserEventHandler.h>

class KivRList;

class KIV_INTERNAL _KivListEntriesHandler : public KivXMLParserEventHandler {
 public:
  _KivListEntriesHandler(KivRList *list, long entriesTag, KivXMLParserEventHandler *saved);
  ~_KivListEntriesHandler() override;
  _KivListEntriesHandler(_KivListEntriesHandler const &) = delete;
  _KivListEntriesHandler &operator=(_KivListEntriesHandler const &) = delete;

  // 1 for an element taken (the list's "Entries", or an entry inside it).
  int handleElement(KivDOMElement *element, KivRDOMParentNode *current) override;
  // The handler that was installed when the list's reading began.
  KivXMLParserEventHandler *saved() const { return _saved; }

  KIV_CLASS_ALLOCATOR

 private:
  KivRList *_list;
  KivDOMElement _entries;
  long _entriesTag;
  KivXMLParserEventHandler *_saved;
};

#endif
