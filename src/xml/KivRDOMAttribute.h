// KivRDOMAttribute: the real object of an attribute: value, qualified name,
// namespace URI (empty without one) and the specified flag (0 until the
// first value is set). getValue and getNodeValue, setValue and
// setNodeValue, getName and getNodeName answer alike.
#ifndef KIV_XML_KIVRDOMATTRIBUTE_H
#define KIV_XML_KIVRDOMATTRIBUTE_H

#include <KivDOMAttribute.h>
#include <KivString.h>

#include <cstdint>

#include "xml/KivRDOMChildNode.h"

class KivRDOMAttribute : public KivRDOMChildNode {
  KIV_REAL_CLASS(KivDOMAttribute)

 public:
  KivRDOMAttribute();
  explicit KivRDOMAttribute(KivString const &name);
  KivRDOMAttribute(KivString const &uri, KivString const &qualifiedName);
  // Owned by owner's document (none: parentless, as an element stores it).
  KivRDOMAttribute(KivString const &name, KivDOMOwner owner);
  KivRDOMAttribute(KivString const &uri, KivString const &qualifiedName, KivDOMOwner owner);
  ~KivRDOMAttribute() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivDOMNode cloneNode(int deep) override;
  KivString getNodeName() override;
  KivString getLocalName() override;
  KivString getNamespaceURI() override;
  KivString getPrefix() override;
  long getNodeType() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;
  int traverse(KivVisitor &visitor) override;

 private:
  KivString _value;
  KivString _name;
  KivString _namespaceURI;
  int32_t _specified;
};

#endif
