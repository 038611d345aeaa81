// Text nodes: character data of node type 12, and splitting one in two.
#include <KivDOMText.h>
#include <KivString.h>
#include <KivVisitor.h>

#include <cstdint>

#include "xml/KivDOMInternals.h"
#include "xml/KivDOMMaker.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMText.h"

KIV_BRIDGE_DEFINE(KivDOMText)

KivRDOMText::KivRDOMText(KivRString *string) : KivRDOMCharacterData(string) {}

KivRDOMText::KivRDOMText(KivString const &data) : KivRDOMCharacterData(data) {}

KivRDOMText::KivRDOMText(signed char *text, long offset, long count)
    : KivRDOMCharacterData(text, offset, count) {}

KivRDOMText::KivRDOMText(KivString const &data, KivDOMOwner owner)
    : KivRDOMCharacterData(data, owner) {}

KivRDOMText::KivRDOMText(signed char *text, long offset, long count, KivDOMOwner owner)
    : KivRDOMCharacterData(text, offset, count, owner) {}

KivRDOMText::~KivRDOMText() {}

KivObject KivRDOMText::createAnother() { return KivObject(new KivRDOMText(KivString())); }

int KivRDOMText::isOfType(long classID) {
  return classID == kivClassDomText ? 1 : KivRDOMCharacterData::isOfType(classID);
}

long KivRDOMText::getNodeType() { return kivNodeTypeText; }

KivString KivRDOMText::getNodeName() { return KivString("#text"); }

KivDOMNode KivRDOMText::cloneNode(int) { return kivDOMMakeFor<KivRDOMText>(this, _data); }

int KivRDOMText::traverse(KivVisitor &visitor) {
  KivDOMText self = kivDOMHandle<KivDOMText>(this);
  return visitor.visitText(self);
}

// The tail is always a plain text node (also from a CDATA section). It goes
// right after this node when this node stands in a chain; otherwise it is
// answered detached, owned by this node's document.
KivDOMText KivRDOMText::splitText(long offset) {
  int64_t const length = getLength();
  if (offset < 0 || offset > length) return KivDOMText();
  KivString tail = substringData(offset, static_cast<long>(length - offset));
  KivRDOMText *next;
  {
    KivDOMMaker maker(this);
    next = new KivRDOMText(tail, maker.owner());
  }
  if (next == nullptr) return KivDOMText();
  KivDOMText result = kivDOMHandle<KivDOMText>(next);
  KivString before = _data;
  _data = substringData(0, offset);
  if (_inChain()) _parentLink()->_insertAfter(next, this);
  if (capturingChanges()) _recordEdit(kivTagSplitText, before, tail);
  return result;
}
