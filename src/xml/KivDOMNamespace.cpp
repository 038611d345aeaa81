// Namespace name pairs: four strings, two of them settable.
#include <KivDOMNamespace.h>
#include <KivString.h>

#include "xml/KivRDOMNamespace.h"

// The four strings are independent: each getter hands back its own field, and setting one
// recomputes no other. createAnother starts over with default strings and copies none of this
// object's, so it is no clone.
KIV_BRIDGE_DEFINE(KivDOMNamespace)

KivRDOMNamespace::KivRDOMNamespace() : KivRObject() {}

KivRDOMNamespace::~KivRDOMNamespace() {}

KivObject KivRDOMNamespace::createAnother() { return KivObject(new KivRDOMNamespace()); }

KivString KivRDOMNamespace::getName() { return _name; }

KivString KivRDOMNamespace::getNSLocalName() { return _nsLocalName; }

void KivRDOMNamespace::setNSLocalName(KivString const &text) { _nsLocalName = text; }

KivString KivRDOMNamespace::getNSName() { return _nsName; }

void KivRDOMNamespace::setNSName(KivString const &text) { _nsName = text; }

KivString KivRDOMNamespace::getUniversalName() { return _universalName; }
