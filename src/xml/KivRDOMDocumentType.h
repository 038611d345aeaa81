// KivRDOMDocumentType: the real object of a document type: a name, two
// maps that stay empty handles, and the parsing-external flag.
#ifndef KIV_XML_KIVRDOMDOCUMENTTYPE_H
#define KIV_XML_KIVRDOMDOCUMENTTYPE_H

#include <KivDOMDocumentType.h>
#include <KivDOMNamedNodeMap.h>
#include <KivString.h>

#include <cstdint>

#include "xml/KivRDOMParentNode.h"

class KivRDOMDocumentType : public KivRDOMParentNode {
  KIV_REAL_CLASS(KivDOMDocumentType)

 public:
  explicit KivRDOMDocumentType(KivString const &name);
  KivRDOMDocumentType(KivString const &name, KivDOMOwner owner);
  ~KivRDOMDocumentType() override;

  KivObject createAnother() override;
  KivDOMNode cloneNode(int deep) override;
  long getNodeType() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;

 private:
  KivString _name;
  KivDOMNamedNodeMap _entities;
  KivDOMNamedNodeMap _notations;
  int32_t _parsingExternal;
};

#endif
