// KivRDOMDocumentFragment: the real object of a document fragment, a
// parent node without fields of its own.
#ifndef KIV_XML_KIVRDOMDOCUMENTFRAGMENT_H
#define KIV_XML_KIVRDOMDOCUMENTFRAGMENT_H

#include <KivDOMDocumentFragment.h>

#include "xml/KivRDOMParentNode.h"

class KivRDOMDocumentFragment : public KivRDOMParentNode {
  KIV_REAL_CLASS(KivDOMDocumentFragment)

 public:
  KivRDOMDocumentFragment();
  explicit KivRDOMDocumentFragment(KivDOMOwner owner);
  ~KivRDOMDocumentFragment() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivString getNodeName() override;
  long getNodeType() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;
  KivDOMNode cloneNode(int deep) override;

 protected:
  // Appends a clone of every child of this node to fragment, in order.
  void _cloneChildrenInto(KivRDOMDocumentFragment *fragment);
};

#endif
