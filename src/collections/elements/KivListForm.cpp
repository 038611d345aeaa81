// Lists: their XML form, written through the writer's self-printing steps
// and read back through a parser hook.
//
//   <List dt="List"><Entries><A/><B/></Entries><Note>x</Note></List>
//
// The start tag, its attributes ("dt", "xs") and the end tag are the
// writer's; the list writes only constant text and hands every entry and
// child to the writer, which escapes them.
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMWriter.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXMLParser.h>

#include "collections/elements/KivListEntriesHandler.h"
#include "collections/elements/KivRList.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMWriter.h"
#include "xml/KivRXMLParser.h"
#include "xml/KivWalkGuard.h"

namespace {

// The tag of "Entries", which no built-in table holds: interned on first use.
long entriesTag() { return KivNameToTag("Entries"); }

}  // namespace

// ---------------------------------------------------------------------------
// Writing.

int KivRList::serializeAsXML(KivDOMWriter &writer) {
  long const phase = writer.getState();
  if (phase == kivPhaseElementProbe) return 1;
  if (phase != kivPhaseElementContent) return 0;
  writer.notifyElementBegin(1);
  writer.write(KivString("<Entries>"));
  {
    // A list met again on this write (an entry that holds the list) writes
    // no entries there. Size and position are read again at each step: an
    // entry that changes the list cannot make the loop read past its end.
    KivWalkGuard walk(this);
    if (walk.entered()) {
      for (long p = 0; p < size(); ++p) {
        KivDOMNode entry = elementAt(p);
        if (entry.getRealObj() != nullptr) writer.serializeAsXML(entry);
      }
    }
  }
  writer.write(KivString("</Entries>"));
  // Element children named "Entries" would read back as entries.
  long const skip = entriesTag();
  for (KivDOMNode child = getFirstChild(); child.getRealObj() != nullptr;
       child = child.getNextSibling()) {
    if (skip != 0 && child.getNodeType() == kivNodeTypeElement && child.getNodeID() == skip)
      continue;
    writer.serializeAsXML(child);
  }
  writer.notifyElementEnd(1);
  return 1;
}

// ---------------------------------------------------------------------------
// Reading.

void KivRList::_beginFromXML(KivXMLParser &parser) {
  if (_reader != nullptr) return;  // a reading in progress already
  KivRXMLParser *real = kivDOMReal<KivRXMLParser>(parser);
  if (real == nullptr) return;
  _reader = new _KivListEntriesHandler(this, entriesTag(), real->getEventHandler());
  if (_reader == nullptr) return;
  real->setEventHandler(_reader);
}

// The element's own end of reading (subscriptions) is not run for a list.
void KivRList::_endFromXML(long, KivXMLParser &parser) {
  if (_reader == nullptr) return;
  KivRXMLParser *real = kivDOMReal<KivRXMLParser>(parser);
  if (real == nullptr) return;
  KivXMLParserEventHandler *saved = _reader->saved();
  delete _reader;
  _reader = nullptr;
  real->setEventHandler(saved);
}

_KivListEntriesHandler::_KivListEntriesHandler(KivRList *list, long entriesTag,
                                               KivXMLParserEventHandler *saved)
    : _list(list), _entriesTag(entriesTag), _saved(saved) {}

_KivListEntriesHandler::~_KivListEntriesHandler() {}

int _KivListEntriesHandler::handleElement(KivDOMElement *element, KivRDOMParentNode *current) {
  KivRObject *const real = element->getRealKivObj();
  KivRObject *const parent = current;
  if (real == static_cast<KivRObject *>(_list)) {
    // The list itself, offered when its reading begins: first to the
    // entries handler of a list that encloses it, if it was that one's.
    auto *outer = dynamic_cast<_KivListEntriesHandler *>(_saved);
    if (outer != nullptr && outer->handleElement(element, current) != 0) return 1;
  }
  if (parent != nullptr && parent == _entries.getRealKivObj()) {
    kivDOMHandle<KivList>(_list).add(*element);
    return 1;
  }
  if (_entriesTag != 0 && parent == static_cast<KivRObject *>(_list) &&
      element->getNodeID() == _entriesTag) {
    _entries = *element;
    return 1;
  }
  return 0;
}
