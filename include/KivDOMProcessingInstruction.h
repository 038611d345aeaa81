// KivDOMProcessingInstruction: the handle of a processing instruction (node
// type 11): a target, which is also its node name, and data, which is also
// its node value. isOfType answers 0 for its own class ID.
#ifndef KIV_KIVDOMPROCESSINGINSTRUCTION_H
#define KIV_KIVDOMPROCESSINGINSTRUCTION_H

#include <KivDOMChildNode.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMProcessingInstruction_CLASS                                                        \
  (KivDOMProcessingInstruction, KivDOMChildNode, KivRDOMProcessingInstruction, KivRDOMChildNode, \
   kivClassDomProcessingInstruction, SAFE)
#define KivDOMProcessingInstruction_BRIDGES(X, C) \
  X(C, KivString, getData, (), ())                \
  X(C, KivString, getTarget, (), ())              \
  X(C, void, setData, (KivString const &data), (data))

class KIV_API KivDOMProcessingInstruction : public KivDOMChildNode {
  KIV_HANDLE_CLASS(KivDOMProcessingInstruction)
};

KIV_BRIDGE_DECLARE(KivDOMProcessingInstruction)

#endif
