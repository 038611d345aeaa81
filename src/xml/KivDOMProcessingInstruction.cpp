// Processing instructions: a target (the node name) and data (the value).
#include <KivDOMProcessingInstruction.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivDOMMaker.h"
#include "xml/KivRDOMProcessingInstruction.h"

KIV_BRIDGE_DEFINE(KivDOMProcessingInstruction)

KivRDOMProcessingInstruction::KivRDOMProcessingInstruction(KivString const &target,
                                                           KivString const &data)
    : KivRDOMChildNode(), _data(data), _target(target) {}

KivRDOMProcessingInstruction::KivRDOMProcessingInstruction(KivString const &target,
                                                           KivString const &data, KivDOMOwner owner)
    : KivRDOMChildNode(owner), _data(data), _target(target) {}

KivRDOMProcessingInstruction::~KivRDOMProcessingInstruction() {}

// A new instruction with the same target and data, in no tree. The object
// model's bridge of createAnother does not lock: the data is read under the
// instruction's own lock.
KivObject KivRDOMProcessingInstruction::createAnother() {
  KivBridgeCore::Guard<KivRObject> guard(this);
  return KivObject(new KivRDOMProcessingInstruction(_target, _data));
}

KivDOMNode KivRDOMProcessingInstruction::cloneNode(int) {
  return kivDOMMakeFor<KivRDOMProcessingInstruction>(this, _target, _data);
}

long KivRDOMProcessingInstruction::getNodeType() { return kivNodeTypeProcessingInstruction; }

KivString KivRDOMProcessingInstruction::getNodeName() { return _target; }

KivString KivRDOMProcessingInstruction::getTarget() { return _target; }

KivString KivRDOMProcessingInstruction::getData() { return _data; }

KivString KivRDOMProcessingInstruction::getNodeValue() { return _data; }

void KivRDOMProcessingInstruction::setData(KivString const &data) { _data = data; }

void KivRDOMProcessingInstruction::setNodeValue(KivString const &value) { _data = value; }
