// Attribute lists: a named node map of attribute nodes, which owns them.
#include <KivDOMAttribute.h>
#include <KivDOMAttributeList.h>
#include <KivDOMNode.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttribute.h"
#include "xml/KivRDOMAttributeList.h"

KIV_BRIDGE_DEFINE(KivDOMAttributeList)

namespace {

// The attribute that node designates, or null for any other kind.
inline KivRDOMAttribute *attributeOf(KivDOMNode &node) {
  return kivDOMReal<KivRDOMAttribute>(node);
}

// A stored attribute belongs to the list: it names no document (and holds
// none). One that a caller also put in a child chain keeps that parent.
inline void own(KivRDOMAttribute *attribute) {
  if (!attribute->_inChain()) attribute->setParentNode(nullptr);
}

}  // namespace

KivRDOMAttributeList::KivRDOMAttributeList() : KivRDOMNamedNodeMap() {}

KivRDOMAttributeList::~KivRDOMAttributeList() {}

KivObject KivRDOMAttributeList::createAnother() { return KivObject(new KivRDOMAttributeList()); }

// The storing operations: attributes only.

KivDOMNode KivRDOMAttributeList::setNamedItem(KivDOMNode &node) {
  KivRDOMAttribute *attribute = attributeOf(node);
  if (attribute == nullptr) return KivDOMNode();
  KivDOMNode old = KivRDOMNamedNodeMap::setNamedItem(node);
  own(attribute);
  return old;
}

void KivRDOMAttributeList::replaceNamedItem(long index, KivDOMNode &node) {
  KivRDOMAttribute *attribute = attributeOf(node);
  if (attribute == nullptr || index < 0 || index >= _nodes.size()) return;
  KivRDOMNamedNodeMap::replaceNamedItem(index, node);
  own(attribute);
}

KivDOMNode KivRDOMAttributeList::insertNamedItem(KivDOMNode &node, long index) {
  KivRDOMAttribute *attribute = attributeOf(node);
  if (attribute == nullptr) return KivDOMNode();
  KivDOMNode result = KivRDOMNamedNodeMap::insertNamedItem(node, index);
  own(attribute);
  return result;
}

void KivRDOMAttributeList::appendNamedItem(KivDOMNode &node) {
  KivRDOMAttribute *attribute = attributeOf(node);
  if (attribute == nullptr) return;
  KivRDOMNamedNodeMap::appendNamedItem(node);
  own(attribute);
}

// Look-ups by qualified name; the namespace forms answer empty.

KivDOMAttribute KivRDOMAttributeList::getAttribute(KivString const &, KivString const &) {
  return KivDOMAttribute();
}

KivDOMAttribute KivRDOMAttributeList::getAttribute(KivString const &name) {
  return KivDOMAttribute(getNamedItem(name));
}

KivString KivRDOMAttributeList::getName(long index) { return item(index).getNodeName(); }

KivString KivRDOMAttributeList::getType(KivString const &) { return KivString(); }

KivString KivRDOMAttributeList::getType(long) { return KivString(); }

KivString KivRDOMAttributeList::getValue(KivString const &, KivString const &) {
  return KivString();
}

KivString KivRDOMAttributeList::getValue(KivString const &name) {
  return getNamedItem(name).getNodeValue();
}

KivString KivRDOMAttributeList::getValue(long index) { return item(index).getNodeValue(); }

void KivRDOMAttributeList::remove(KivString const &, KivString const &) {}

void KivRDOMAttributeList::remove(KivString const &name) { removeNamedItem(name); }

void KivRDOMAttributeList::setAttribute(KivDOMAttribute &attribute) { setNamedItem(attribute); }
