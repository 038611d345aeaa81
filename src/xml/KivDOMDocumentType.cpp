// Document types: a name and two maps that nothing fills.
#include <KivDOMDocumentType.h>
#include <KivDOMNamedNodeMap.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMDocumentType.h"

// Keeps the name of a document type, a flag for external parsing and handles on its entity and
// notation maps. It has no node value and makes no clones, so its state is reached through its own
// getters.
KIV_BRIDGE_DEFINE(KivDOMDocumentType)

KivRDOMDocumentType::KivRDOMDocumentType(KivString const &name)
    : KivRDOMParentNode(), _name(name), _parsingExternal(0) {}

KivRDOMDocumentType::KivRDOMDocumentType(KivString const &name, KivDOMOwner owner)
    : KivRDOMParentNode(owner), _name(name), _parsingExternal(0) {}

KivRDOMDocumentType::~KivRDOMDocumentType() {}

KivObject KivRDOMDocumentType::createAnother() {
  return KivObject(new KivRDOMDocumentType(KivString()));
}

// Answers an empty handle for shallow and deep calls alike, so code that clones a list of children
// must expect a child without a copy.
KivDOMNode KivRDOMDocumentType::cloneNode(int) { return KivDOMNode(); }

long KivRDOMDocumentType::getNodeType() { return kivNodeTypeDocumentType; }

KivString KivRDOMDocumentType::getNodeValue() { return KivString(); }

// The text is ignored; the name is fixed at construction and is not a value.
void KivRDOMDocumentType::setNodeValue(KivString const &) {}

KivDOMNamedNodeMap KivRDOMDocumentType::getEntities() { return _entities; }

KivString KivRDOMDocumentType::getName() { return _name; }

KivDOMNamedNodeMap KivRDOMDocumentType::getNotations() { return _notations; }

int KivRDOMDocumentType::parsingExternal() { return _parsingExternal; }

// The number is kept as given, so parsingExternal returns the same number and not just 0 or 1.
void KivRDOMDocumentType::setParsingExternal(int flag) { _parsingExternal = flag; }
