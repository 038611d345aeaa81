// KivRDOMDocument: the real object of a document: the maker of the nodes
// it owns, itself its own owner document.
#ifndef KIV_XML_KIVRDOMDOCUMENT_H
#define KIV_XML_KIVRDOMDOCUMENT_H

#include <KivDOMDocument.h>
#include <KivDOMDocumentType.h>
#include <KivDOMImplementation.h>
#include <KivString.h>

#include "xml/KivRDOMDocumentFragment.h"

class KivRDOMDocument : public KivRDOMDocumentFragment {
  KIV_REAL_CLASS(KivDOMDocument)

 public:
  KivRDOMDocument();
  ~KivRDOMDocument() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivString getNodeName() override;
  long getNodeType() override;
  KivDOMNode cloneNode(int deep) override;
  KivDOMDocument getOwnerDocument() override;
  KivRDOMDocument *getOwnerRDocument() override;
  int traverse(KivVisitor &visitor) override;

 private:
  KivDOMDocumentType _docType;
  KivDOMImplementation _implementation;
  KivString _version;
};

// The factory's default document with a counted reference taken, or null
// when the factory has none.
KIV_INTERNAL KivRDOMDocument *kivDOMDefaultDocument();

#endif
