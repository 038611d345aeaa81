// Attribute nodes: a qualified name, a value and an optional namespace URI.
#include <KivDOMAttribute.h>
#include <KivInteger.h>
#include <KivString.h>
#include <KivVisitor.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivDOMMaker.h"
#include "xml/KivRDOMAttribute.h"

// Holds one attribute as a qualified name, a value, an optional namespace URI and a flag for
// whether a value was set. The prefix and the local name are not stored: both are cut from the
// name at its first colon on each call. Value changes meet in setValue, which raises the flag, so
// setNodeValue and cloneNode leave a specified attribute too. Constructors without an owner
// argument leave the node with the default document, the others with the owner given, or with none
// when that is null.
KIV_BRIDGE_DEFINE(KivDOMAttribute)

namespace {

// The position of the first ':' in name, or -1 (also for the null string).
long colonAt(KivString const &name) {
  if (name.getRealObj() == nullptr) return -1;
  return name.indexOf(static_cast<unsigned short>(':'));
}

}  // namespace

KivRDOMAttribute::KivRDOMAttribute() : KivRDOMChildNode(), _specified(0) {}

KivRDOMAttribute::KivRDOMAttribute(KivString const &name)
    : KivRDOMChildNode(), _name(name), _specified(0) {}

KivRDOMAttribute::KivRDOMAttribute(KivString const &uri, KivString const &qualifiedName)
    : KivRDOMChildNode(), _name(qualifiedName), _namespaceURI(uri), _specified(0) {}

KivRDOMAttribute::KivRDOMAttribute(KivString const &name, KivDOMOwner owner)
    : KivRDOMChildNode(owner), _name(name), _specified(0) {}

KivRDOMAttribute::KivRDOMAttribute(KivString const &uri, KivString const &qualifiedName,
                                   KivDOMOwner owner)
    : KivRDOMChildNode(owner), _name(qualifiedName), _namespaceURI(uri), _specified(0) {}

KivRDOMAttribute::~KivRDOMAttribute() {}

KivObject KivRDOMAttribute::createAnother() { return KivObject(new KivRDOMAttribute()); }

int KivRDOMAttribute::isOfType(long classID) {
  return classID == kivClassDomAttribute ? 1 : KivRDOMChildNode::isOfType(classID);
}

long KivRDOMAttribute::getNodeType() { return kivNodeTypeAttribute; }

KivString KivRDOMAttribute::getName() { return _name; }

KivString KivRDOMAttribute::getNodeName() { return _name; }

KivString KivRDOMAttribute::getValue() { return _value; }

KivString KivRDOMAttribute::getNodeValue() { return _value; }

void KivRDOMAttribute::setValue(KivString const &value) {
  _value = value;
  // Raised for a null value as well: the flag records that a value was set, not that there is
  // text.
  _specified = 1;
}

void KivRDOMAttribute::setNodeValue(KivString const &value) { setValue(value); }

int KivRDOMAttribute::getSpecified() { return _specified; }

long KivRDOMAttribute::getInteger() {
  // A null value answers 0 here, so the conversion only sees a real string.
  if (_value.getRealObj() == nullptr) return 0;
  return KivInteger::valueOf(_value).intValue();
}

KivString KivRDOMAttribute::getPrefix() {
  long colon = colonAt(_name);
  // For "xml:lang" the colon is at 3, and substring(0, 3) gives "xml". Without a colon the answer
  // is the null string.
  return colon < 0 ? KivString() : _name.substring(0, colon);
}

KivString KivRDOMAttribute::getLocalName() {
  long colon = colonAt(_name);
  // Only the first colon splits the name: "a:b:c" gives "b:c". A name without a colon answers
  // null, not the whole name.
  return colon < 0 ? KivString() : _name.substring(colon + 1);
}

KivString KivRDOMAttribute::getNamespaceURI() { return _namespaceURI; }

// The clone keeps the namespace URI (a writer would otherwise print its
// prefix unbound); it is specified, and owned by the maker document.
KivDOMNode KivRDOMAttribute::cloneNode(int) {
  KivDOMNode clone = kivDOMMakeFor<KivRDOMAttribute>(this, _namespaceURI, _name);
  // No constructor takes a value, so it is set afterwards, which also marks the clone as
  // specified.
  if (KivRDOMAttribute *copy = kivDOMReal<KivRDOMAttribute>(clone)) copy->setValue(_value);
  return clone;
}

int KivRDOMAttribute::traverse(KivVisitor &visitor) {
  KivDOMAttribute self = kivDOMHandle<KivDOMAttribute>(this);
  return visitor.visitAttribute(self);
}
