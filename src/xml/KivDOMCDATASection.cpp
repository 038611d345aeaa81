// CDATA sections: text nodes of node type 2 that answer isOfType as text.
#include <KivDOMCDATASection.h>
#include <KivString.h>
#include <KivVisitor.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivDOMMaker.h"
#include "xml/KivRDOMCDATASection.h"

// Specialises text nodes by node type, node name and the class that a clone gets, while the data
// and its editing stay with the base classes. In a walk it takes the same visitor operation as
// plain text.
KIV_BRIDGE_DEFINE(KivDOMCDATASection)

KivRDOMCDATASection::KivRDOMCDATASection() : KivRDOMText(KivString()) {}

KivRDOMCDATASection::KivRDOMCDATASection(KivString const &data) : KivRDOMText(data) {}

KivRDOMCDATASection::KivRDOMCDATASection(KivString const &data, KivDOMOwner owner)
    : KivRDOMText(data, owner) {}

KivRDOMCDATASection::~KivRDOMCDATASection() {}

KivObject KivRDOMCDATASection::createAnother() { return KivObject(new KivRDOMCDATASection()); }

long KivRDOMCDATASection::getNodeType() { return kivNodeTypeCDATASection; }

KivString KivRDOMCDATASection::getNodeName() { return KivString("#cdata-section"); }

KivDOMNode KivRDOMCDATASection::cloneNode(int) {
  // Names this class explicitly, so that the copy stays a CDATA section instead of becoming a
  // plain text node.
  return kivDOMMakeFor<KivRDOMCDATASection>(this, _data);
}

int KivRDOMCDATASection::traverse(KivVisitor &visitor) {
  KivDOMCDATASection self = kivDOMHandle<KivDOMCDATASection>(this);
  // A visitor that must tell the two kinds apart has to ask the node it receives for its type.
  return visitor.visitText(self);
}
