// KivRDOMEntityReference: the real object of an entity reference (its name
// is not kept).
#ifndef KIV_XML_KIVRDOMENTITYREFERENCE_H
#define KIV_XML_KIVRDOMENTITYREFERENCE_H

#include <KivDOMEntityReference.h>

#include "xml/KivRDOMChildNode.h"

class KivRDOMEntityReference : public KivRDOMChildNode {
  KIV_REAL_CLASS(KivDOMEntityReference)

 public:
  explicit KivRDOMEntityReference(KivString const &name);
  KivRDOMEntityReference(KivString const &name, KivDOMOwner owner);
  ~KivRDOMEntityReference() override;

  KivObject createAnother() override;
  KivDOMNode cloneNode(int deep) override;
  long getNodeType() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;
};

#endif
