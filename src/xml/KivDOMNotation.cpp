// Notations: a public ID; the name given is not kept.
#include <KivDOMNotation.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMNotation.h"

// A child node whose one piece of data of its own is the public ID, which arrives through
// setPublicId and not through a constructor. It has no node value: reads give an empty handle and
// writes are dropped. cloneNode gives an empty handle.
KIV_BRIDGE_DEFINE(KivDOMNotation)

KivRDOMNotation::KivRDOMNotation(KivString const &) : KivRDOMChildNode() {}

KivRDOMNotation::KivRDOMNotation(KivString const &, KivDOMOwner owner) : KivRDOMChildNode(owner) {}

KivRDOMNotation::~KivRDOMNotation() {}

KivObject KivRDOMNotation::createAnother() { return KivObject(new KivRDOMNotation(KivString())); }

KivDOMNode KivRDOMNotation::cloneNode(int) { return KivDOMNode(); }

long KivRDOMNotation::getNodeType() { return kivNodeTypeNotation; }

KivString KivRDOMNotation::getNodeValue() { return KivString(); }

void KivRDOMNotation::setNodeValue(KivString const &) {}

KivString KivRDOMNotation::getPublicId() { return _publicId; }

void KivRDOMNotation::setPublicId(KivString const &id) { _publicId = id; }
