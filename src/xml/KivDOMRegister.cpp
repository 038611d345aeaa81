// The node classes at start-up: their prototypes, then a new default
// document.
#include <KivDOMAttribute.h>
#include <KivDOMAttributeList.h>
#include <KivDOMCDATASection.h>
#include <KivDOMCharacterData.h>
#include <KivDOMChildNode.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMDocumentFragment.h>
#include <KivDOMDocumentType.h>
#include <KivDOMElement.h>
#include <KivDOMEntity.h>
#include <KivDOMEntityReference.h>
#include <KivDOMExternalID.h>
#include <KivDOMImplementation.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNamespace.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMNotation.h>
#include <KivDOMParentNode.h>
#include <KivDOMProcessingInstruction.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivXPointer.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttribute.h"
#include "xml/KivRDOMAttributeList.h"
#include "xml/KivRDOMCDATASection.h"
#include "xml/KivRDOMCharacterData.h"
#include "xml/KivRDOMChildNode.h"
#include "xml/KivRDOMComment.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMDocumentFragment.h"
#include "xml/KivRDOMDocumentType.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMEntity.h"
#include "xml/KivRDOMEntityReference.h"
#include "xml/KivRDOMExternalID.h"
#include "xml/KivRDOMImplementation.h"
#include "xml/KivRDOMNamedNodeMap.h"
#include "xml/KivRDOMNamespace.h"
#include "xml/KivRDOMNode.h"
#include "xml/KivRDOMNodeList.h"
#include "xml/KivRDOMNotation.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMProcessingInstruction.h"
#include "xml/KivRDOMText.h"
#include "xml/KivRDOMWriter.h"
#include "xml/KivRXMLParser.h"
#include "xml/KivRXPointer.h"

// Builds one prototype per class, each a public handle object paired with a real object, and hands
// the pairs to the factory one after another. The real objects are made with constructors that
// take no owner, so they are complete before the default document exists. The document prototype
// is made along the way and used again for the node list. The writer and the parser add their own
// classes through their own functions. Last, a separate new document becomes the factory's
// default.
void kivDOMClassesRegister() {
  // The prototypes come before the default document: they belong to none.
  KivFactory::registerInternalClass(new KivDOMNode(), new KivRDOMNode());
  KivFactory::registerInternalClass(new KivDOMChildNode(), new KivRDOMChildNode());
  KivFactory::registerInternalClass(new KivDOMParentNode(), new KivRDOMParentNode());
  KivFactory::registerInternalClass(new KivDOMElement(), new KivRDOMElement());
  KivFactory::registerInternalClass(new KivDOMAttribute(), new KivRDOMAttribute());
  KivFactory::registerInternalClass(new KivDOMNamedNodeMap(), new KivRDOMNamedNodeMap());
  KivFactory::registerInternalClass(new KivDOMAttributeList(), new KivRDOMAttributeList());
  KivFactory::registerInternalClass(new KivDOMCharacterData(),
                                    new KivRDOMCharacterData(KivString()));
  // KivRDOMText can be built from a KivRString pointer, a KivString or a range of bytes; the
  // explicit KivString() selects the KivString constructor.
  KivFactory::registerInternalClass(new KivDOMText(), new KivRDOMText(KivString()));
  KivFactory::registerInternalClass(new KivDOMCDATASection(), new KivRDOMCDATASection());
  KivFactory::registerInternalClass(new KivDOMComment(), new KivRDOMComment(KivString()));
  KivFactory::registerInternalClass(new KivDOMDocumentFragment(), new KivRDOMDocumentFragment());
  // Kept in a local because the node list prototype further down is constructed on this very
  // object. It is the prototype only: the default document set at the end is another one.
  KivRDOMDocument *document = new KivRDOMDocument();
  KivFactory::registerInternalClass(new KivDOMDocument(), document);
  // createAnother of this class copies target and data, so an instruction made from the prototype
  // starts with the two strings given here.
  KivFactory::registerInternalClass(new KivDOMProcessingInstruction(),
                                    new KivRDOMProcessingInstruction(KivString(), KivString()));
  KivFactory::registerInternalClass(new KivDOMDocumentType(), new KivRDOMDocumentType(KivString()));
  KivFactory::registerInternalClass(new KivDOMEntity(), new KivRDOMEntity());
  KivFactory::registerInternalClass(new KivDOMEntityReference(),
                                    new KivRDOMEntityReference(KivString()));
  KivFactory::registerInternalClass(new KivDOMNotation(), new KivRDOMNotation(KivString()));
  KivFactory::registerInternalClass(new KivDOMExternalID(),
                                    new KivRDOMExternalID(KivString(), KivString()));
  KivFactory::registerInternalClass(new KivDOMImplementation(), new KivRDOMImplementation());
  KivFactory::registerInternalClass(new KivDOMNamespace(), new KivRDOMNamespace());
  // A node list made by the factory views the document prototype.
  if (document != nullptr)
    KivFactory::registerInternalClass(new KivDOMNodeList(), new KivRDOMNodeList(*document));
  KivFactory::registerInternalClass(new KivXPointer(), new KivRXPointer());
  // Registers the KivDOMWriter pair. When the factory yields no writer, the writer's own entry
  // points make one directly.
  kivDOMWriterRegister();
  kivXMLParserClassRegister();
  // Done last, when the classes above are registered. The document is a second instance, so what
  // is later put into the default document does not show in the prototype that the node list
  // refers to.
  KivFactory::setDefaultDoc(kivDOMHandle<KivDOMDocument>(new KivRDOMDocument()));
}
