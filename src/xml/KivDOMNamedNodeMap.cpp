// The NamedNodeMap classes: bridges, handle boilerplate and the real object's code.
#include <KivDOMNamedNodeMap.h>

#include <KivDOMAttribute.h>
#include <KivDOMCDATASection.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMDocumentType.h>
#include <KivDOMElement.h>
#include <KivDOMEntityReference.h>
#include <KivDOMExternalID.h>
#include <KivDOMImplementation.h>
#include <KivDOMNodeList.h>
#include <KivDOMNotation.h>
#include <KivDOMProcessingInstruction.h>
#include <KivDOMText.h>
#include <KivDate.h>
#include <KivString.h>
#include <KivXPointer.h>

#include "xml/KivRDOMNamedNodeMap.h"

KIV_BRIDGE_DEFINE(KivDOMNamedNodeMap)
