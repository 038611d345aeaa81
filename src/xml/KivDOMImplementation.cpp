// The DOM implementation object: every feature is there.
#include <KivDOMImplementation.h>
#include <KivString.h>

#include "xml/KivRDOMImplementation.h"

// Answers 1 to every feature question, whatever two strings it is asked with, and keeps no state,
// so createAnother has nothing to copy.
KIV_BRIDGE_DEFINE(KivDOMImplementation)

KivRDOMImplementation::KivRDOMImplementation() : KivRObject() {}

KivRDOMImplementation::~KivRDOMImplementation() {}

KivObject KivRDOMImplementation::createAnother() { return KivObject(new KivRDOMImplementation()); }

int KivRDOMImplementation::hasFeature(KivString const &, KivString const &) { return 1; }
