// The element's walk over a visitor and its look-up by a dotted path.
#include <KivDOMAttributeList.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivString.h>
#include <KivStringTokenizer.h>
#include <KivVisitor.h>
#include <KivXPointer.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttributeList.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNodeList.h"

// Begin, the attributes (through the list's bridge, which goes on for any
// answer but 0), the content (the live view's walk, run in place), end. One
// frame per level: a tree from outside is bounded by the parser's nesting
// limit.
int KivRDOMElement::traverse(KivVisitor &visitor) {
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  int result = visitor.visitElementBegin(self);
  if (result != 1) return result;
  if (_attributes != nullptr && _attributes->getLength() > 0) {
    KivDOMNamedNodeMap attributes = kivDOMHandle<KivDOMNamedNodeMap>(_attributes);
    result = attributes.traverse(visitor);
    if (result != 1) return result;
  }
  result = KivRDOMNodeList::_walk(this, visitor);
  if (result == 1) result = visitor.visitElementEnd(self);
  return result;
}

// Each name through the current element's own get (name) and, creating,
// set (name), so that a derived class's look-ups are the ones used.
KivDOMNode KivRDOMElement::find(KivXPointer const &path, int create) {
  KivDOMElement current = kivDOMHandle<KivDOMElement>(this);
  if (path.getRealObj() == nullptr) return current;
  KivStringTokenizer names(path, KivString("."));
  while (names.hasMoreTokens() != 0) {
    KivString const name = names.nextToken();
    KivDOMElement next = current.get(name);
    if (next.getRealObj() == nullptr && create != 0) next = KivDOMElement(current.set(name));
    current = next;
    if (current.getRealObj() == nullptr) break;
  }
  return current;
}
