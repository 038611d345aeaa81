// Handle boilerplate of classes whose own sources come later. When a class
// gets its methods and its source file, its line moves there (beside its
// real class, which the bridge bodies need). KivString's has moved to the
// string class's source, KivDOMElement's to the element's.
#include <KivObject.h>
#include <KivDOMNodeList.h>
#include <KivDOMWriter.h>
#include <KivDate.h>
#include <KivEvent.h>
#include <KivIOStream.h>
#include <KivString.h>
#include <KivXPointer.h>

KIV_BRIDGE_DEFINE(KivDOMNodeList)
KIV_BRIDGE_DEFINE(KivDOMWriter)
KIV_BRIDGE_DEFINE(KivDate)
KIV_BRIDGE_DEFINE(KivEvent)
KIV_BRIDGE_DEFINE(KivIOStream)
KIV_BRIDGE_DEFINE(KivXPointer)
