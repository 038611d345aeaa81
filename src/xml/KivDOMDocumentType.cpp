// The DocumentType classes: bridges, handle boilerplate and the real object's code.
#include <KivDOMDocumentType.h>

#include <KivDOMAttribute.h>
#include <KivDOMCDATASection.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMEntityReference.h>
#include <KivDOMExternalID.h>
#include <KivDOMImplementation.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNodeList.h>
#include <KivDOMNotation.h>
#include <KivDOMProcessingInstruction.h>
#include <KivDOMText.h>
#include <KivDate.h>
#include <KivString.h>
#include <KivXPointer.h>

#include "xml/KivRDOMDocumentType.h"

KIV_BRIDGE_DEFINE(KivDOMDocumentType)
