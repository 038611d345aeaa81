// KivRDOMProcessingInstruction: the real object of a processing
// instruction: data and target.
#ifndef KIV_XML_KIVRDOMPROCESSINGINSTRUCTION_H
#define KIV_XML_KIVRDOMPROCESSINGINSTRUCTION_H

#include <KivDOMProcessingInstruction.h>
#include <KivString.h>

#include "xml/KivRDOMChildNode.h"

// Holds an instruction's two strings and overrides the generic node questions (type, name, value,
// cloning), so code that has just a node can read or copy it without knowing its kind.
class KivRDOMProcessingInstruction : public KivRDOMChildNode {
  KIV_REAL_CLASS(KivDOMProcessingInstruction)

 public:
  KivRDOMProcessingInstruction(KivString const &target, KivString const &data);
  KivRDOMProcessingInstruction(KivString const &target, KivString const &data, KivDOMOwner owner);
  ~KivRDOMProcessingInstruction() override;

  KivObject createAnother() override;
  KivDOMNode cloneNode(int deep) override;
  long getNodeType() override;
  KivString getNodeName() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;

 private:
  // Members are initialised in declaration order: _data comes before _target, although the
  // constructors take the target first.
  KivString _data;
  KivString _target;
};

#endif
