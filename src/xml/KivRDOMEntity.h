// KivRDOMEntity: the real object of an entity: three fields that nothing
// sets.
#ifndef KIV_XML_KIVRDOMENTITY_H
#define KIV_XML_KIVRDOMENTITY_H

#include <KivDOMEntity.h>
#include <KivString.h>

#include "xml/KivRDOMNode.h"

class KivRDOMEntity : public KivRDOMNode {
  KIV_REAL_CLASS(KivDOMEntity)

 public:
  KivRDOMEntity();
  ~KivRDOMEntity() override;

  KivObject createAnother() override;
  KivDOMNode cloneNode(int deep) override;
  long getNodeType() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;

 private:
  KivString _notationName;
  KivString _publicId;
  KivString _systemId;
};

#endif
