// KivRDOMNotation: the real object of a notation: a public ID (its name is
// not kept).
#ifndef KIV_XML_KIVRDOMNOTATION_H
#define KIV_XML_KIVRDOMNOTATION_H

#include <KivDOMNotation.h>
#include <KivString.h>

#include "xml/KivRDOMChildNode.h"

class KivRDOMNotation : public KivRDOMChildNode {
  KIV_REAL_CLASS(KivDOMNotation)

 public:
  explicit KivRDOMNotation(KivString const &name);
  KivRDOMNotation(KivString const &name, KivDOMOwner owner);
  ~KivRDOMNotation() override;

  KivObject createAnother() override;
  KivDOMNode cloneNode(int deep) override;
  long getNodeType() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;

 private:
  KivString _publicId;
};

#endif
