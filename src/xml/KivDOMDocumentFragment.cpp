// Document fragments: parent nodes that only group nodes.
#include <KivDOMDocument.h>
#include <KivDOMDocumentFragment.h>
#include <KivDOMNode.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMDocumentFragment.h"

// Groups nodes under a parent that has a fixed name and no value. Cloning asks the maker document
// for a new fragment and, when deep, fills it through _cloneChildrenInto, which documents use for
// their own clones too.
KIV_BRIDGE_DEFINE(KivDOMDocumentFragment)

KivRDOMDocumentFragment::KivRDOMDocumentFragment() {}
KivRDOMDocumentFragment::KivRDOMDocumentFragment(KivDOMOwner owner) : KivRDOMParentNode(owner) {}
KivRDOMDocumentFragment::~KivRDOMDocumentFragment() {}

KivObject KivRDOMDocumentFragment::createAnother() {
  return KivObject(new KivRDOMDocumentFragment());
}

int KivRDOMDocumentFragment::isOfType(long classID) {
  return classID == kivClassDomDocumentFragment ? 1 : KivRDOMParentNode::isOfType(classID);
}

KivString KivRDOMDocumentFragment::getNodeName() { return KivString("#document-fragment"); }
long KivRDOMDocumentFragment::getNodeType() { return kivNodeTypeDocumentFragment; }
KivString KivRDOMDocumentFragment::getNodeValue() { return KivString(); }
// A fragment has no value, so the text is dropped and getNodeValue goes on answering null.
void KivRDOMDocumentFragment::setNodeValue(KivString const &) {}

void KivRDOMDocumentFragment::_cloneChildrenInto(KivRDOMDocumentFragment *fragment) {
  // The clones are appended to the other fragment and leave this chain alone, so following its
  // links during the loop is sound. Appending keeps the order of the children.
  for (KivRDOMChildNode *c = _firstChild(); c != nullptr; c = c->_nextLink())
    fragment->appendChild(kivDOMHandle<KivDOMNode>(c).cloneNode(1));
}

// A new fragment of the owner document (else of the default document, else
// parentless); a deep clone also holds a clone of every child, in order.
KivDOMNode KivRDOMDocumentFragment::cloneNode(int deep) {
  KivRDOMDocument *maker = _makerDocument();
  KivRDOMDocumentFragment *fragment = nullptr;
  KivDOMDocumentFragment made;
  if (maker != nullptr) {
    made = maker->createDocumentFragment();
    // The maker comes with a reference that must be given back. The new fragment has taken one of
    // its own, so the document stays while the fragment needs it.
    maker->release();
    fragment = kivDOMReal<KivRDOMDocumentFragment>(made);
  } else {
    // The null owner is passed on purpose: the constructor without arguments would attach the
    // fragment to the default document.
    fragment = new KivRDOMDocumentFragment(KivDOMOwner{nullptr});
    made = kivDOMHandle<KivDOMDocumentFragment>(fragment);
  }
  if (fragment != nullptr && deep != 0) _cloneChildrenInto(fragment);
  return made;
}
