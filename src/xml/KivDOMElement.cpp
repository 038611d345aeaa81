// Elements: names as tag numbers, attributes, the search by name, cloning
// and moving attributes.
#include <KivDOMAttribute.h>
#include <KivDOMAttributeList.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDate.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXPointer.h>

#include <atomic>

#include "core/KivObjectInternals.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttribute.h"
#include "xml/KivRDOMAttributeList.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNamedNodeMap.h"
#include "xml/KivRDOMNodeList.h"
#include "xml/KivWalkGuard.h"

// Stores an element's names as four tag numbers and turns them back into text through KivProcess
// when asked. The attribute list is made only when something is first stored, so the other
// attribute methods must allow for a null list. While changes are captured, the methods that set
// or remove by name add a record before they touch the list. Searches compare tag numbers down the
// tree and into the entries of lists, collecting matches in a named node map. Cloning builds the
// copy through public handles.
KIV_BRIDGE_DEFINE(KivDOMElement)

namespace {

// Equal texts; two null strings are equal too.
bool sameText(KivString const &a, KivString const &b) {
  // Null strings are settled here, so equals is called only with text on both sides: null against
  // null is equal, null against "" is not.
  if (a.getRealObj() == nullptr || b.getRealObj() == nullptr)
    return a.getRealObj() == nullptr && b.getRealObj() == nullptr;
  return a.equals(b) != 0;
}

}  // namespace

KivRDOMElement::KivRDOMElement()
    : _attributes(nullptr),
      _preserveSpace(1),
      _nodeID(0),
      _localNameID(0),
      _namespaceURIID(0),
      _prefixID(0),
      _dataType(0) {}

KivRDOMElement::KivRDOMElement(KivString const &name) : KivRDOMElement() {
  _nodeID = static_cast<int32_t>(KivProcess::nameToTag(name));
}

KivRDOMElement::KivRDOMElement(long tag) : KivRDOMElement() { _nodeID = static_cast<int32_t>(tag); }

// The fields are set here instead of by delegation, because the constructor without arguments
// would make the default document the owner.
KivRDOMElement::KivRDOMElement(long tag, KivDOMOwner owner)
    : KivRDOMParentNode(owner),
      _attributes(nullptr),
      _preserveSpace(1),
      _nodeID(static_cast<int32_t>(tag)),
      _localNameID(0),
      _namespaceURIID(0),
      _prefixID(0),
      _dataType(0) {}

KivRDOMElement::~KivRDOMElement() {
  // Gives back the reference taken in _needAttributes. A caller still holding the map from
  // getAttributes keeps the list alive beyond the element.
  if (_attributes != nullptr) _attributes->release();
}

KivObject KivRDOMElement::createAnother() { return KivObject(new KivRDOMElement()); }

int KivRDOMElement::isOfType(long classID) {
  return classID == kivClassDomElement ? 1 : KivRDOMParentNode::isOfType(classID);
}

// ---------------------------------------------------------------------------
// Names.

long KivRDOMElement::getNodeType() { return kivNodeTypeElement; }
KivString KivRDOMElement::getNodeName() { return KivProcess::tagToName(_nodeID); }
KivString KivRDOMElement::getTagName() { return KivProcess::tagToName(_nodeID); }
KivString KivRDOMElement::getLocalName() { return KivProcess::tagToName(_localNameID); }
KivString KivRDOMElement::getNamespaceURI() { return KivProcess::tagToName(_namespaceURIID); }
KivString KivRDOMElement::getPrefix() { return KivProcess::tagToName(_prefixID); }
long KivRDOMElement::getNodeID() { return _nodeID; }
long KivRDOMElement::getLocalNameID() { return _localNameID; }
long KivRDOMElement::getNamespaceURIID() { return _namespaceURIID; }
long KivRDOMElement::getPrefixID() { return _prefixID; }

void KivRDOMElement::setNodeName(KivString const &name) {
  // The four numbers are independent: a new node name leaves the local name, prefix and namespace
  // as they were, so a caller that renames a prefixed element must set each of them.
  _nodeID = static_cast<int32_t>(KivProcess::nameToTag(name));
}
void KivRDOMElement::setLocalName(KivString const &name) {
  _localNameID = static_cast<int32_t>(KivProcess::nameToTag(name));
}
void KivRDOMElement::setNamespaceURI(KivString const &uri) {
  _namespaceURIID = static_cast<int32_t>(KivProcess::nameToTag(uri));
}
void KivRDOMElement::setPrefix(KivString const &prefix) {
  _prefixID = static_cast<int32_t>(KivProcess::nameToTag(prefix));
}
void KivRDOMElement::setNodeID(long tag) { _nodeID = static_cast<int32_t>(tag); }
void KivRDOMElement::setNodeLocalID(long tag) { _localNameID = static_cast<int32_t>(tag); }
void KivRDOMElement::setNodeNamespaceURI(long tag) { _namespaceURIID = static_cast<int32_t>(tag); }
void KivRDOMElement::setNodePrefix(long tag) { _prefixID = static_cast<int32_t>(tag); }

void KivRDOMElement::setPreserveSpace(int preserve) { _preserveSpace = preserve; }
long KivRDOMElement::getDataType() { return _dataType; }
void KivRDOMElement::setDataType(long code) { _dataType = static_cast<int32_t>(code); }

KivString KivRDOMElement::_getDataTypeStr(long code) {
  static char const *const kNames[] = {"int",     "string", "date", "object",
                                       "boolean", "i8",     "r4",   "float"};
  // Codes count from 1 and the table from 0: code 3 reads kNames[2], "date". Codes such as 0 or 9
  // give the empty string, not null, and never reach the table.
  if (code < 1 || code > 8) return KivString("");
  return KivString(kNames[code - 1]);
}

// ---------------------------------------------------------------------------
// Attributes.

KivRDOMAttributeList *KivRDOMElement::_needAttributes() {
  if (_attributes == nullptr) {
    _attributes = new KivRDOMAttributeList();
    // The member is a plain pointer, so the element must count its own reference. The list then
    // stays until the destructor, even when its last attribute is removed.
    if (_attributes != nullptr) _attributes->addRef();
  }
  return _attributes;
}

int KivRDOMElement::hasAttributes() { return _attributes != nullptr ? 1 : 0; }

KivDOMNamedNodeMap KivRDOMElement::getAttributes() {
  return kivDOMHandle<KivDOMNamedNodeMap>(_attributes);
}

KivString KivRDOMElement::getAttribute(KivString const &name) {
  return _attributes != nullptr ? _attributes->getValue(name) : KivString();
}

KivDOMAttribute KivRDOMElement::getAttributeNode(KivString const &name) {
  return _attributes != nullptr ? _attributes->getAttribute(name) : KivDOMAttribute();
}

KivString KivRDOMElement::getAttributeNS(KivString const &uri, KivString const &localName) {
  return _attributes != nullptr ? _attributes->getValue(uri, localName) : KivString();
}

KivDOMAttribute KivRDOMElement::getAttributeNodeNS(KivString const &uri,
                                                   KivString const &localName) {
  return _attributes != nullptr ? _attributes->getAttribute(uri, localName) : KivDOMAttribute();
}

int KivRDOMElement::hasAttribute(KivString const &name) {
  // Tests for the node and not for its value, so an attribute with a null value still counts as
  // present.
  return _attributes != nullptr && _attributes->getNamedItem(name).getRealObj() != nullptr ? 1 : 0;
}

// Namespaced look-ups are not kept (attributes match by qualified name).
int KivRDOMElement::hasAttributeNS(KivString const &, KivString const &) { return 0; }

void KivRDOMElement::_storeAttribute(KivString const &uri, KivString const &name,
                                     KivString const &value) {
  KivRDOMAttributeList *list = _needAttributes();
  if (list == nullptr) return;
  // Parentless: the list owns what it stores.
  KivRDOMAttribute *made = uri.getRealObj() != nullptr
                               ? new KivRDOMAttribute(uri, name, KivDOMOwner{nullptr})
                               : new KivRDOMAttribute(name, KivDOMOwner{nullptr});
  if (made == nullptr) return;
  KivDOMAttribute attribute;
  // The handle takes the first reference before the list sees the attribute, so the node has an
  // owner throughout and is not lost when this method returns.
  KivObjectInternals::adoptFresh(attribute, made);
  // Goes through setValue, which marks the attribute as specified.
  made->setNodeValue(value);
  list->setAttribute(attribute);
}

void KivRDOMElement::setAttribute(KivString const &name, KivString const &value) {
  // The record is an element of its own that carries the name and the new value. It is added
  // before the store, so records stand in the order of the calls.
  if (capturingChanges() != 0) {
    KivDOMElement record = _newRecord(kivTagSetAttribute);
    record.setAttribute(name, value);
    _addRecord(record);
  }
  _storeAttribute(KivString(), name, value);
}

void KivRDOMElement::setAttributeNS(KivString const &uri, KivString const &qualifiedName,
                                    KivString const &value) {
  // The record is filled with the namespaced setter as well, so that it keeps the URI along with
  // the qualified name.
  if (capturingChanges() != 0) {
    KivDOMElement record = _newRecord(kivTagSetAttribute);
    record.setAttributeNS(uri, qualifiedName, value);
    _addRecord(record);
  }
  _storeAttribute(uri, qualifiedName, value);
}

KivDOMAttribute KivRDOMElement::setAttributeNode(KivDOMAttribute &attribute) {
  // Only an attribute is stored (and only then is the list made).
  if (kivDOMReal<KivRDOMAttribute>(attribute) == nullptr) return KivDOMAttribute();
  KivRDOMAttributeList *list = _needAttributes();
  if (list != nullptr) list->setAttribute(attribute);
  // Hands back the attribute passed in, so an empty handle from this method means that the
  // argument was not an attribute.
  return attribute;
}

KivDOMAttribute KivRDOMElement::setAttributeNodeNS(KivDOMAttribute &attribute) {
  return setAttributeNode(attribute);
}

void KivRDOMElement::_recordRemove(KivString const &name) {
  KivDOMElement record = _newRecord(kivTagRemoveAttribute);
  // A removal needs only the name; the empty value merely gives the record's attribute something
  // to hold.
  record.setAttribute(name, KivString(""));
  _addRecord(record);
}

void KivRDOMElement::removeAttribute(KivString const &name) {
  // The record is made without looking the name up, so removing an absent attribute is recorded
  // too.
  if (capturingChanges() != 0) _recordRemove(name);
  if (_attributes != nullptr) _attributes->remove(name);
}

void KivRDOMElement::removeAttributeNS(KivString const &uri, KivString const &localName) {
  if (capturingChanges() != 0) _recordRemove(localName);
  if (_attributes != nullptr) _attributes->remove(uri, localName);
}

KivDOMAttribute KivRDOMElement::removeAttributeNode(KivDOMAttribute &attribute) {
  if (_attributes == nullptr || attribute.getRealObj() == nullptr) return attribute;
  KivString const name = attribute.getName();
  KivDOMNode current = _attributes->getNamedItem(name);
  // Matches by name and text, not by identity: another node with the same name and an equal value
  // also removes the stored one. If the texts differ, the list is left alone.
  if (current.getRealObj() != nullptr && sameText(current.getNodeValue(), attribute.getNodeValue()))
    _attributes->remove(name);
  return attribute;
}

// Adjacent texts are not merged.
void KivRDOMElement::normalize() {}

// ---------------------------------------------------------------------------
// Search by name.

namespace {

// A hook shared by all elements and null until one is installed. Until then a list is searched
// through its child nodes only.
std::atomic<KivDOMEntryWalk> gEntryWalk{nullptr};

// One step of the search into a list's entries.
struct EntrySearch {
  KivRDOMElement *element;
  long tag;
  long depth;
  KivRDOMNamedNodeMap *result;
};

// Turns the walk's plain callback into a call on the searching element. The context points into
// the stack frame of buildElementsByID, so it may be used only until the walk returns.
void searchEntry(KivRDOMNode *entry, void *context) {
  auto *s = static_cast<EntrySearch *>(context);
  s->element->buildElementsByID(s->tag, s->depth, entry, s->result);
}

// Collects element's descendant elements named name into result.
void collectByName(KivRDOMElement *element, KivString const &name, long depth,
                   KivRDOMNamedNodeMap *result) {
  // Begins with the children, so the starting element is never among the results. A depth of 1
  // therefore tests the children and nothing below them.
  for (KivRDOMChildNode *c = element->_firstChild(); c != nullptr; c = c->_nextLink())
    if (c->getNodeType() == kivNodeTypeElement)
      element->buildElementsByTagName(name, depth, c, result);
}

}  // namespace

// The release store pairs with the acquire load in buildElementsByID, so a thread that sees the
// hook also sees what was written before it was installed.
void kivDOMSetEntryWalk(KivDOMEntryWalk walk) { gEntryWalk.store(walk, std::memory_order_release); }

// A result list: a node list over this element given a map of its own.
KivDOMNodeList KivRDOMElement::getElementsByTagName(KivString const &name, long depth) {
  KivRDOMNodeList *list = new KivRDOMNodeList(*this);
  if (list == nullptr) return KivDOMNodeList();
  // The handle comes before the map is made, so that the early return below gives up the list as
  // well.
  KivDOMNodeList result = kivDOMHandle<KivDOMNodeList>(list);
  list->_useNodeMap();
  KivRDOMNamedNodeMap *map = list->_resultMap();
  if (map == nullptr) return KivDOMNodeList();
  collectByName(this, name, depth, map);
  return result;
}
KivDOMNodeList KivRDOMElement::getElementsByTagName(KivString const &name) {
  // The bound drops by one per level, so one this large acts as no limit for real trees.
  return getElementsByTagName(name, 0x7FFFFFFF);
}

void KivRDOMElement::buildElementsByTagName(KivString const &name, long depth, KivRDOMNode *node,
                                            KivRDOMNamedNodeMap *result) {
  // The name is turned into a number here, so the recursion below compares integers and not
  // strings.
  buildElementsByID(KivNameToTag(name), depth, node, result);
}

// Recurses once per level: a tree from outside is bounded by the parser's
// nesting limit.
void KivRDOMElement::buildElementsByID(long tag, long depth, KivRDOMNode *node,
                                       KivRDOMNamedNodeMap *result) {
  // A node is added before anything beneath it is visited, so a match stands ahead of its own
  // descendants in the result.
  if (node->getNodeID() == tag) {
    KivDOMNode found = kivDOMHandle<KivDOMNode>(node);
    result->appendNamedItem(found);
  }
  // The node itself has been tested by now, so 0 and 1 both mean this node only. With depth 2 the
  // children are called with 1, tested, and stop here. The value -1 means no limit.
  if (depth <= 1 && depth != -1) return;
  // The unlimited value must stay -1; counting it down would give -2, which the test above takes
  // as the end.
  long const below = depth == -1 ? -1 : depth - 1;
  // The entries of a list come before its element children; a list met
  // again on the same walk counts as one without entries.
  // The guard lasts for the whole subtree: a list held below its own
  // children's entries is met again too.
  bool const isList = node->isOfType(kivClassList) != 0;
  // Other nodes pass null, since only lists need to be remembered against cycles through their
  // entries.
  KivWalkGuard guard(isList ? node : nullptr);
  KivDOMEntryWalk walk = gEntryWalk.load(std::memory_order_acquire);
  // A list already on this walk skips its entries, which ends a cycle, but its element children
  // are still searched below.
  if (isList && walk != nullptr && guard.entered()) {
    // Entries get the reduced depth, the same as children, so they count as one level below the
    // list.
    EntrySearch search{this, tag, below, result};
    walk(node, &searchEntry, &search);
  }
  KivRDOMParentNode *parent = KivBridgeCore::asReal<KivRDOMParentNode>(node);
  // A node that cannot have children ends here. That may be a list entry, since entries are not
  // filtered by type as children are.
  if (parent == nullptr) return;
  for (KivRDOMChildNode *c = parent->_firstChild(); c != nullptr; c = c->_nextLink())
    if (c->getNodeType() == kivNodeTypeElement) buildElementsByID(tag, below, c, result);
}

KivDOMNamedNodeMap kivDOMElementsByTagName(KivRDOMElement *element, KivString const &name,
                                           long depth) {
  KivRDOMNamedNodeMap *map = new KivRDOMNamedNodeMap();
  if (map == nullptr) return KivDOMNamedNodeMap();
  KivDOMNamedNodeMap result;
  // Does the same search as getElementsByTagName but returns the bare map, without a node list
  // around it. The handle owns the map before the collecting starts.
  KivObjectInternals::adoptFresh(result, map);
  collectByName(element, name, depth, map);
  return result;
}

// ---------------------------------------------------------------------------
// Cloning and moving attributes.

// A deep clone recurses once per level (each child's own cloneNode): a tree
// from outside is bounded by the parser's nesting limit.
KivDOMNode KivRDOMElement::cloneNode(int deep) {
  // Through the outer handle, so that a caller's class gets a copy of its own.
  KivObject *outer = getRealOuterObj();
  KivDOMElement copy(outer != nullptr ? outer->createAnother() : createAnother());
  // Tested before anything is copied: without an object behind the handle there is nothing to
  // fill, and the caller gets an empty node.
  if (copy.getRealObj() == nullptr) return KivDOMNode();
  copy.setService(getService());
  // The numbers are copied directly, which saves turning each name into text and back.
  copy.setNodeID(_nodeID);
  copy.setNodeLocalID(_localNameID);
  copy.setNodeNamespaceURI(_namespaceURIID);
  copy.setNodePrefix(_prefixID);
  _copyAttributesTo(copy);
  if (deep != 0) {
    for (KivRDOMChildNode *c = _firstChild(); c != nullptr; c = c->_nextLink())
      copy.appendChild(kivDOMHandle<KivDOMNode>(c).cloneNode(deep));
  }
  return copy;
}

// Gives the target attributes of its own, built from name and value, so later changes to one
// element's attributes do not show in the other.
void KivRDOMElement::_copyAttributesTo(KivDOMElement &target) {
  if (_attributes == nullptr) return;
  long const n = _attributes->getLength();
  for (long i = 0; i < n; ++i) {
    KivDOMNode attribute = _attributes->item(i);
    KivString const uri = attribute.getNamespaceURI();
    // A URI selects the namespaced setter, because the plain one would store the attribute without
    // its namespace.
    if (uri.getRealObj() != nullptr)
      target.setAttributeNS(uri, attribute.getNodeName(), attribute.getNodeValue());
    else
      target.setAttribute(attribute.getNodeName(), attribute.getNodeValue());
  }
}

void KivRDOMElement::transferAttribs(KivDOMNode &target) {
  // Without this test an element given as its own target would lose all its attributes in the
  // clearing loop below.
  if (kivDOMReal<KivRObject>(target) == this) return;
  KivDOMNamedNodeMap map = target.getAttributes();
  // A target without an attribute map ends the call before anything is moved, so this element
  // keeps what it has.
  if (map.getRealObj() == nullptr) return;
  // The target keeps none of its own.
  for (long n = map.getLength(); n > 0;) {
    // Entry 0 is removed each time, because the rest move up. From 3 entries the length goes 2, 1,
    // 0 and the loop ends; if it stays at 3, the check below breaks off instead of looping for
    // ever.
    map.removeNamedItem(map.item(0).getNodeName());
    long const left = map.getLength();
    if (left >= n) break;  // an entry without a name cannot be removed by name
    n = left;
  }
  if (_attributes == nullptr) return;
  for (long n = _attributes->getLength(); n > 0;) {
    // The handle keeps the attribute alive between its removal here and its storage in the
    // target's map.
    KivDOMNode attribute = _attributes->item(0);
    _attributes->removeNamedItem(attribute.getNodeName());
    long const left = _attributes->getLength();
    // Checked before the store: an attribute that could not be removed stays with this element
    // alone, and the ones behind it are not moved either.
    if (left >= n) break;
    map.setNamedItem(attribute);
    n = left;
  }
}
