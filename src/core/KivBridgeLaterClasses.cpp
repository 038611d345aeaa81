// Handle boilerplate of a class whose own source comes later: the element
// class's line moves to its source once the class gets its methods (beside
// its real class, which the bridge bodies need). The string, event and
// stream classes keep theirs in their own sources.
#include <KivDOMElement.h>

KIV_BRIDGE_DEFINE(KivDOMElement)
