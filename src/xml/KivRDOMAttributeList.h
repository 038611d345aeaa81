// KivRDOMAttributeList: the real object of an element's attribute list, a
// named node map of attribute nodes only. The list owns its attributes: a
// stored attribute has no parent. Its storing operations refuse any other
// node kind.
#ifndef KIV_XML_KIVRDOMATTRIBUTELIST_H
#define KIV_XML_KIVRDOMATTRIBUTELIST_H

#include <KivDOMAttributeList.h>

#include "xml/KivRDOMNamedNodeMap.h"

class KivRDOMAttributeList : public KivRDOMNamedNodeMap {
  KIV_REAL_CLASS(KivDOMAttributeList)

 public:
  KivRDOMAttributeList();
  ~KivRDOMAttributeList() override;

  KivObject createAnother() override;
  KivDOMNode setNamedItem(KivDOMNode &node) override;
  void replaceNamedItem(long index, KivDOMNode &node) override;
  KivDOMNode insertNamedItem(KivDOMNode &node, long index) override;
  void appendNamedItem(KivDOMNode &node) override;
};

#endif
