// KivRDOMText: the real object of a text node.
#ifndef KIV_XML_KIVRDOMTEXT_H
#define KIV_XML_KIVRDOMTEXT_H

#include <KivDOMText.h>

#include "xml/KivRDOMCharacterData.h"

// Supplies what sets a text node apart from other character data: its type, name, cloning and the
// way a visitor traverses it.
class KivRDOMText : public KivRDOMCharacterData {
  KIV_REAL_CLASS(KivDOMText)

 public:
  // The one-argument constructors are explicit so that a string does not convert silently into a
  // text node where one is expected.
  explicit KivRDOMText(KivRString *string);
  explicit KivRDOMText(KivString const &data);
  KivRDOMText(signed char *text, long offset, long count);
  KivRDOMText(KivString const &data, KivDOMOwner owner);
  KivRDOMText(signed char *text, long offset, long count, KivDOMOwner owner);
  ~KivRDOMText() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  long getNodeType() override;
  KivString getNodeName() override;
  KivDOMNode cloneNode(int deep) override;
  int traverse(KivVisitor &visitor) override;
};

#endif
