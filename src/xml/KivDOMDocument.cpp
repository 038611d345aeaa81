// Documents: the makers and owners of nodes.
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
#include <KivProcess.h>
#include <KivString.h>
#include <KivVisitor.h>

#include "core/KivObjectInternals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttribute.h"
#include "xml/KivRDOMCDATASection.h"
#include "xml/KivRDOMComment.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMDocumentType.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMEntityReference.h"
#include "xml/KivRDOMNotation.h"
#include "xml/KivRDOMProcessingInstruction.h"
#include "xml/KivRDOMText.h"

// Makes nodes, finds the root element and leads a visitor through the tree. The create methods
// build a node with this document as its owner and return it through handleOnNew, which takes the
// first reference. A detached node holds a counted reference to its document, and gives it up once
// it is linked into a chain. Searches and walks both start from getDocumentElement, so they depend
// on the first element child.
KIV_BRIDGE_DEFINE(KivDOMDocument)

namespace {

// A handle of class H taking the first reference of a node just made (null:
// an empty handle).
template <class H, class R>
H handleOnNew(R *made) {
  H handle;
  // The reference is taken at once, so the new node belongs to the handle and goes with the last
  // handle on it.
  if (made != nullptr) KivObjectInternals::adoptFresh(handle, made);
  return handle;
}

}  // namespace

KivRDOMDocument::KivRDOMDocument() {}
KivRDOMDocument::~KivRDOMDocument() {}

KivObject KivRDOMDocument::createAnother() { return KivObject(new KivRDOMDocument()); }

int KivRDOMDocument::isOfType(long classID) {
  // An identifier that is not the document's own is passed up the base classes, so a document also
  // answers as a fragment.
  return classID == kivClassDomDocument ? 1 : KivRDOMDocumentFragment::isOfType(classID);
}

KivString KivRDOMDocument::getNodeName() { return KivString("#document"); }
long KivRDOMDocument::getNodeType() { return kivNodeTypeDocument; }
KivDOMDocument KivRDOMDocument::getOwnerDocument() { return kivDOMHandle<KivDOMDocument>(this); }
// Ends the owner search at the document itself. The inherited version looks at the parent links
// first and would pass this node by.
KivRDOMDocument *KivRDOMDocument::getOwnerRDocument() { return this; }

// A fragment of this document; a deep clone holds a clone of every child.
KivDOMNode KivRDOMDocument::cloneNode(int deep) {
  KivDOMDocumentFragment made = createDocumentFragment();
  KivRDOMDocumentFragment *fragment = kivDOMReal<KivRDOMDocumentFragment>(made);
  // The children are cloned deep whatever non-zero value came in. With 0 the fragment stays empty.
  if (fragment != nullptr && deep != 0) _cloneChildrenInto(fragment);
  return made;
}

int KivRDOMDocument::traverse(KivVisitor &visitor) {
  KivDOMDocument self = kivDOMHandle<KivDOMDocument>(this);
  int result = visitor.visitDocumentBegin(self);
  // The value 1 means go on; any other answer stops the walk and is returned as it is.
  if (result != 1) return result;
  KivDOMElement root = getDocumentElement();
  // Only the root element is walked, so comments or other nodes beside it do not reach the
  // visitor. Without a root, result is still 1 and the end call follows the begin call directly.
  if (root.getRealObj() != nullptr) result = root.traverse(visitor);
  // The end call is made only after a complete walk: if the root answers 0, the visitor gets no
  // visitDocumentEnd and the caller gets 0.
  if (result == 1) result = visitor.visitDocumentEnd(self);
  return result;
}

// ---------------------------------------------------------------------------
// Making nodes: each new node is owned by this document, in no chain.

KivDOMAttribute KivRDOMDocument::createAttribute(KivString const &name) {
  // The owner argument makes the node's constructor add a reference to this document, so a caller
  // may drop its document handle and still use the detached attribute.
  return handleOnNew<KivDOMAttribute>(new KivRDOMAttribute(name, KivDOMOwner{this}));
}

// Namespaced nodes are built with the element's and attribute's own
// namespace setters.
KivDOMAttribute KivRDOMDocument::createAttributeNS(KivString const &, KivString const &) {
  // Answers an empty handle, so a caller must test the result before using it.
  return KivDOMAttribute();
}

KivDOMCDATASection KivRDOMDocument::createCDATASection(KivString const &data) {
  return handleOnNew<KivDOMCDATASection>(new KivRDOMCDATASection(data, KivDOMOwner{this}));
}

KivDOMComment KivRDOMDocument::createComment(KivString const &data) {
  return handleOnNew<KivDOMComment>(new KivRDOMComment(data, KivDOMOwner{this}));
}

KivDOMDocumentFragment KivRDOMDocument::createDocumentFragment() {
  return handleOnNew<KivDOMDocumentFragment>(new KivRDOMDocumentFragment(KivDOMOwner{this}));
}

KivDOMElement KivRDOMDocument::createElement(long tag) {
  return handleOnNew<KivDOMElement>(new KivRDOMElement(tag, KivDOMOwner{this}));
}

KivDOMElement KivRDOMDocument::createElement(KivString const &name) {
  // Elements store their name as a tag number, so the text is turned into one here and both forms
  // share the same construction.
  return createElement(KivProcess::nameToTag(name));
}

KivDOMElement KivRDOMDocument::createElementNS(KivString const &, KivString const &) {
  return KivDOMElement();
}

KivDOMEntityReference KivRDOMDocument::createEntityReference(KivString const &name) {
  return handleOnNew<KivDOMEntityReference>(new KivRDOMEntityReference(name, KivDOMOwner{this}));
}

KivDOMProcessingInstruction KivRDOMDocument::createProcessingInstruction(KivString const &target,
                                                                         KivString const &data) {
  return handleOnNew<KivDOMProcessingInstruction>(
      new KivRDOMProcessingInstruction(target, data, KivDOMOwner{this}));
}

KivDOMText KivRDOMDocument::createTextNode(signed char *text, long offset, long count) {
  return handleOnNew<KivDOMText>(new KivRDOMText(text, offset, count, KivDOMOwner{this}));
}

KivDOMText KivRDOMDocument::createTextNode(KivString const &data) {
  return handleOnNew<KivDOMText>(new KivRDOMText(data, KivDOMOwner{this}));
}

KivDOMDocumentType KivRDOMDocument::createDocumentType(KivString const &name, KivDOMExternalID &) {
  // Only the name reaches the node; the external ID takes no part in building it.
  return handleOnNew<KivDOMDocumentType>(new KivRDOMDocumentType(name, KivDOMOwner{this}));
}

KivDOMNotation KivRDOMDocument::createNotation(KivString const &name, KivDOMExternalID &) {
  return handleOnNew<KivDOMNotation>(new KivRDOMNotation(name, KivDOMOwner{this}));
}

// ---------------------------------------------------------------------------
// The document's own references.

KivDOMDocumentType KivRDOMDocument::getDocType() { return _docType; }
KivDOMImplementation KivRDOMDocument::getImplementation() { return _implementation; }
void KivRDOMDocument::setVersion(KivString const &version) { _version = version; }
// Follows from the document type alone: 1 when one is held, else 0.
int KivRDOMDocument::shouldApplySyntax() { return _docType.getRealObj() != nullptr ? 1 : 0; }

// The first child element (a text or comment before it is passed over).
KivDOMElement KivRDOMDocument::getDocumentElement() {
  for (KivRDOMChildNode *c = _firstChild(); c != nullptr; c = c->_nextLink()) {
    // The type number is compared first, and the conversion below is tried only on a node that
    // calls itself an element. If the conversion fails, the loop goes on to the next sibling.
    if (c->getNodeType() != kivNodeTypeElement) continue;
    KivRDOMElement *e = KivBridgeCore::asReal<KivRDOMElement>(c);
    if (e != nullptr) return kivDOMHandle<KivDOMElement>(e);
  }
  return KivDOMElement();
}

KivDOMNodeList KivRDOMDocument::getElementsByTagName(KivString const &name) {
  KivDOMElement root = getDocumentElement();
  // Without a root element the answer is an empty handle, not a list of length 0.
  if (root.getRealObj() == nullptr) return KivDOMNodeList();
  return root.getElementsByTagName(name);
}
