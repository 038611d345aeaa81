// Entity references: the name given is not kept, so the node name is the
// empty handle of the node base.
#include <KivDOMEntityReference.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivDOMMaker.h"
#include "xml/KivRDOMEntityReference.h"

KIV_BRIDGE_DEFINE(KivDOMEntityReference)

KivRDOMEntityReference::KivRDOMEntityReference(KivString const &) : KivRDOMChildNode() {}

KivRDOMEntityReference::KivRDOMEntityReference(KivString const &, KivDOMOwner owner)
    : KivRDOMChildNode(owner) {}

KivRDOMEntityReference::~KivRDOMEntityReference() {}

KivObject KivRDOMEntityReference::createAnother() {
  return KivObject(new KivRDOMEntityReference(KivString()));
}

KivDOMNode KivRDOMEntityReference::cloneNode(int) {
  return kivDOMMakeFor<KivRDOMEntityReference>(this, getNodeName());
}

long KivRDOMEntityReference::getNodeType() { return kivNodeTypeEntityReference; }

KivString KivRDOMEntityReference::getNodeValue() { return KivString(); }

void KivRDOMEntityReference::setNodeValue(KivString const &) {}
