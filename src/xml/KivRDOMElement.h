// KivRDOMElement: the real object of an element.
//
// Names are tag numbers (node ID, local-name, namespace-URI and prefix IDs,
// 0 for none); names given as text are interned under the element's lock
// (then the dictionary's lock). The attribute list is made on the first
// attribute stored and kept, possibly empty, for the element's life; the
// element's own attribute operations call it and its attributes directly,
// under the element's lock.
#ifndef KIV_XML_KIVRDOMELEMENT_H
#define KIV_XML_KIVRDOMELEMENT_H

#include <KivDOMElement.h>

#include <cstdint>

#include "xml/KivRDOMParentNode.h"

class KivRDOMAttributeList;

class KivRDOMElement : public KivRDOMParentNode {
  KIV_REAL_CLASS(KivDOMElement)

 public:
  KivRDOMElement();
  explicit KivRDOMElement(KivString const &name);
  explicit KivRDOMElement(long tag);
  KivRDOMElement(long tag, KivDOMOwner owner);
  ~KivRDOMElement() override;

  KivObject createAnother() override;
  long getNodeType() override;
  KivString getNodeName() override;
  KivString getLocalName() override;
  KivString getNamespaceURI() override;
  KivString getPrefix() override;
  long getNodeID() override;
  long getNamespaceURIID() override;
  long getPrefixID() override;
  void setNodeName(KivString const &name) override;
  void setLocalName(KivString const &name) override;
  void setNamespaceURI(KivString const &uri) override;
  void setPrefix(KivString const &prefix) override;
  void setNodeID(long tag) override;
  void setNodeLocalID(long tag) override;
  void setNodeNamespaceURI(long tag) override;
  void setNodePrefix(long tag) override;
  int hasAttributes() override;
  KivDOMNamedNodeMap getAttributes() override;
  KivDOMNode cloneNode(int deep) override;
  void transferAttribs(KivDOMNode &target) override;
  int traverse(KivVisitor &visitor) override;
  void endFromXML(long flags) override;
  KivIOStream getContent() override;

  // The attribute list, null before the first attribute.
  KivRDOMAttributeList *_attributeList() const { return _attributes; }
  // The common step of the typed setters: places child (made and filled
  // by the caller) by tag and index; answers it, or an empty handle when
  // nothing changed.
  KivDOMNode _set(long tag, KivDOMElement &child, long index);

 private:
  // The attribute list, made when missing; null when it cannot be made.
  KivRDOMAttributeList *_needAttributes();
  // Stores a new attribute (namespace URI empty for none).
  void _storeAttribute(KivString const &uri, KivString const &name, KivString const &value);
  // The "RemoveAttribute" record of name.
  void _recordRemove(KivString const &name);
  // Sets each of this element's attributes on target, in order, by name and
  // (where it has one) namespace URI; this element keeps its own.
  void _copyAttributesTo(KivDOMElement &target);

  KivRDOMAttributeList *_attributes;
  int32_t _preserveSpace;
  int32_t _nodeID;
  int32_t _localNameID;
  int32_t _namespaceURIID;
  int32_t _prefixID;
  int32_t _dataType;
};

#endif
