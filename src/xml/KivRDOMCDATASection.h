// KivRDOMCDATASection: the real object of a CDATA section, a text node that
// answers isOfType as a text node does.
#ifndef KIV_XML_KIVRDOMCDATASECTION_H
#define KIV_XML_KIVRDOMCDATASECTION_H

#include <KivDOMCDATASection.h>

#include "xml/KivRDOMText.h"

class KivRDOMCDATASection : public KivRDOMText {
  KIV_REAL_CLASS(KivDOMCDATASection)

 public:
  KivRDOMCDATASection();
  explicit KivRDOMCDATASection(KivString const &data);
  KivRDOMCDATASection(KivString const &data, KivDOMOwner owner);
  ~KivRDOMCDATASection() override;

  KivObject createAnother() override;
  long getNodeType() override;
  KivString getNodeName() override;
  KivDOMNode cloneNode(int deep) override;
  int traverse(KivVisitor &visitor) override;
};

#endif
