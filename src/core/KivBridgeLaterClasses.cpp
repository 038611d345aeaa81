// Handle boilerplate of classes whose own sources come later. When a class
// gets its methods and its source file, its line moves there (beside its
// real class, which the bridge bodies need). KivString's has moved to the
// string class's source.
#include <KivObject.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivIOStream.h>
#include <KivString.h>

KIV_BRIDGE_DEFINE(KivDOMElement)
KIV_BRIDGE_DEFINE(KivEvent)
KIV_BRIDGE_DEFINE(KivIOStream)
