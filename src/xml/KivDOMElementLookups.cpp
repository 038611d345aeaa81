// Elements: child look-ups by tag, name and position, the next namesake,
// the conversion into the object that "dt" names, the end-of-parse hook
// (subscriptions, subscriber order) and the content request.
#include <KivDOMAttribute.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivDispatcher.h>
#include <KivFilter.h>
#include <KivIOStream.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>

#include "core/KivFactoryInternals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttributeList.h"
#include "xml/KivRDOMElement.h"

namespace {

// Tags of the framework's table that the look-ups read.
enum KivDOMLookupTag : long {
  kivTagSubscribe = 0x30,
  kivTagAction = 0x40057,
  kivTagObjectFilter = 0x40064,
  kivTagParamFilter = 0x40065,
  kivTagSubscriberOrder = 0x400DE
};

constexpr long kFlagSubscribe = 2;
constexpr long kFlagKivActions = 4;

bool isElementOf(KivRDOMChildNode *node, long tag) {
  if (node->getNodeType() != kivNodeTypeElement) return false;
  KivRDOMElement *e = KivBridgeCore::asReal<KivRDOMElement>(node);
  return e != nullptr && e->getNodeID() == tag;
}

// Equal names; two unnamed elements are alike too.
bool sameName(KivString const &a, KivString const &b) {
  if (a.getRealObj() == nullptr || b.getRealObj() == nullptr)
    return a.getRealObj() == nullptr && b.getRealObj() == nullptr;
  return a.equals(b) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Look-ups.

KivDOMElement KivRDOMElement::get(long tag) {
  KivDOMNode none;
  return kivDOMHandle<KivDOMElement>(getNamedItem(tag, none));
}

KivDOMElement KivRDOMElement::get(KivString const &name) {
  return get(KivProcess::nameToTag(name));
}

KivDOMElement KivRDOMElement::get(long tag, long index) {
  if (hasChildNodes() == 0) return KivDOMElement();
  KivDOMNode none;
  KivRDOMChildNode *candidate = getNamedItem(tag, none);
  while (candidate != nullptr && index > 0) {
    candidate = candidate->_nextLink();
    if (candidate != nullptr && isElementOf(candidate, tag)) --index;
  }
  return kivDOMHandle<KivDOMElement>(candidate);
}

KivDOMElement KivRDOMElement::get(KivString const &name, long index) {
  return get(KivProcess::nameToTag(name), index);
}

KivDOMElement KivRDOMElement::getNext() {
  if (!_inChain()) return KivDOMElement();
  KivString const name = getNodeName();
  for (KivRDOMChildNode *c = _nextLink(); c != nullptr; c = c->_nextLink()) {
    if (c->getNodeType() == kivNodeTypeElement && sameName(c->getNodeName(), name))
      return kivDOMHandle<KivDOMElement>(c);
  }
  return KivDOMElement();
}

// ---------------------------------------------------------------------------
// Conversion.

KivDOMNode KivRDOMElement::toKivObject() {
  KivDOMNode self = kivDOMHandle<KivDOMNode>(this);
  KivString const type = getAttribute(KivString("dt"));
  if (type.getRealObj() == nullptr) return self;
  // An element of that class already stays (converting again would drop
  // what its class holds, a list's entries).
  long const classID = KivProcess::getTagManager().nameToTag(type);
  if (classID == 0 || isOfType(classID) != 0) return self;
  KivDOMElement made(kivFactoryObjectForXmlType(type, getService(), 0));
  if (made.getRealObj() == nullptr) return self;
  made.setNodeID(_nodeID);
  transferChildren(made);
  _copyAttributesTo(made);
  // An element in no chain gives the object unplaced.
  if (_inChain()) kivDOMHandle<KivDOMNode>(_parentLink()).replaceChild(made, self);
  return made;
}

// ---------------------------------------------------------------------------
// Subscriptions and the end of parsing.

void KivRDOMElement::registerKnownInterest() {
  KivDOMElement subscribe = get(kivTagSubscribe);
  if (subscribe.getRealObj() == nullptr) return;
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  KivObject self = kivDOMHandle<KivObject>(this);
  for (; subscribe.getRealObj() != nullptr; subscribe = subscribe.getNext()) {
    KivDOMElement action = subscribe.get(kivTagAction);
    KivFilter objectFilter(subscribe.get(kivTagObjectFilter));
    KivFilter paramFilter(subscribe.get(kivTagParamFilter));
    dispatcher.subscribe(self, action, objectFilter, paramFilter);
  }
}

void KivRDOMElement::endFromXML(long flags) {
  if ((flags & kFlagSubscribe) != 0) registerKnownInterest();
  if ((flags & kFlagKivActions) != 0 && _nodeID == kivTagSubscriberOrder) {
    KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
    KivProcess::getDispatcher().changeSubscriberOrder(self);
  }
}

// ---------------------------------------------------------------------------
// Content.

KivIOStream KivRDOMElement::getContent() {
  if (shouldPublish() == 0) return KivIOStream();
  KivDOMElement action(getObject(kivClassParameters));
  KivDOMElement parameters(getObject(kivClassParameters));
  if (action.getRealObj() == nullptr || parameters.getRealObj() == nullptr) return KivIOStream();
  action.set(KivString("GetContent"));
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  KivProcess::getDispatcher().publish(action, self, parameters);
  KivDOMElement content = parameters.get(KivString("Content"));
  if (content.isOfType(kivClassIOStream) == 0) return KivIOStream();
  return KivIOStream(content);
}
