// Node lists: live views of a parent's children and result lists over a
// named node map, and the walk of a parent's content.
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMText.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivVisitor.h>

#include "collections/KivRArray.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMChildNode.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNamedNodeMap.h"
#include "xml/KivRDOMNodeList.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMWriter.h"

KIV_BRIDGE_DEFINE(KivDOMNodeList)

// The map of a result list: a named node map that reads its entries through
// a kept array cursor, so that the search's appends and a rising item loop
// walk no blocks. Every change of the map drops the cursor.
class KivRDOMResultMap final : public KivRDOMNamedNodeMap {
 public:
  KivRDOMResultMap() : KivRDOMNamedNodeMap(), _cursor(_nodes), _next(-1) {}

  KivDOMNode item(long index) override {
    if (index < 0 || index >= _nodes.size()) return KivDOMNode();
    if (index != _next) _cursor.node = nullptr;
    KivObject *entry = *_cursor.at(index);
    _next = index + 1;
    return entry == nullptr ? KivDOMNode() : KivDOMNode(*entry);
  }
  KivDOMNode removeNamedItem(KivString const &name) override {
    _drop();
    return KivRDOMNamedNodeMap::removeNamedItem(name);
  }
  void replaceNamedItem(long index, KivDOMNode &node) override {
    _drop();
    KivRDOMNamedNodeMap::replaceNamedItem(index, node);
  }
  KivDOMNode insertNamedItem(KivDOMNode &node, long index) override {
    _drop();
    return KivRDOMNamedNodeMap::insertNamedItem(node, index);
  }
  void appendNamedItem(KivDOMNode &node) override {
    _drop();
    KivRDOMNamedNodeMap::appendNamedItem(node);
  }

 private:
  void _drop() {
    _cursor.node = nullptr;
    _next = -1;
  }

  KivRArray::Cursor _cursor;
  long _next;  // the index whose block the cursor holds; -1 for none
};

namespace {

// The identity of a node: its real object (null for none, which matches
// nothing).
inline KivRObject *identity(KivObject const &node) {
  return node.getRealObj() == nullptr ? nullptr : node.getRealKivObj();
}

typedef KivBridgeCore::Guard<KivRObject> Lock;

}  // namespace

KivRDOMNodeList::KivRDOMNodeList(KivRDOMParentNode &parent)
    : KivRObject(),
      _parent(&parent),
      _map(nullptr),
      // No cursor yet: the first read syncs it under the parent's lock (a
      // copy is made without that lock, so the counter is not read here).
      _cursorChanges(0),
      _cursorNode(nullptr),
      _cursorIndex(0),
      _length(-1) {
  _parent->KivRObject::addRef();
}

KivRDOMNodeList::~KivRDOMNodeList() {
  if (_map != nullptr) _map->release();
  _parent->release();
}

KivObject KivRDOMNodeList::createAnother() { return KivObject(new KivRDOMNodeList(*_parent)); }

void KivRDOMNodeList::_useNodeMap() {
  if (_map != nullptr) return;
  _map = new KivRDOMResultMap();
  if (_map != nullptr) _map->KivRObject::addRef();
}

KivRDOMNamedNodeMap *KivRDOMNodeList::_resultMap() const { return _map; }

void KivRDOMNodeList::_syncCursor() {
  uint64_t const now = _parent->_chainChanges();
  if (now == _cursorChanges) return;
  _cursorChanges = now;
  _cursorNode = nullptr;
  _cursorIndex = 0;
  _length = -1;
}

// ---------------------------------------------------------------------------
// Reading.

long KivRDOMNodeList::getLength() {
  if (_map != nullptr) return _map->getLength();
  Lock lock(_parent);
  if (_parent->_contentKind() != KivRDOMParentNode::kivContentChain) return 1;
  _syncCursor();
  if (_length < 0) _length = _parent->getLength();
  return _length;
}

KivDOMNode KivRDOMNodeList::item(long index) {
  if (_map != nullptr) return _map->item(index);
  Lock lock(_parent);
  KivRDOMChildNode *first = _parent->_firstChild();  // converts an inline value
  _syncCursor();
  if (first == nullptr) return KivDOMNode();
  if (index < 0) index = 0;
  if (_length >= 0 && index >= _length) return KivDOMNode();
  // From the nearest of the first child and the cursor.
  KivRDOMChildNode *n = first;
  long at = 0;
  if (_cursorNode != nullptr && (index >= _cursorIndex || _cursorIndex - index < index)) {
    n = _cursorNode;
    at = _cursorIndex;
  }
  for (; n != nullptr && at < index; ++at) n = n->_nextLink();
  for (; n != nullptr && at > index; --at) n = n->_previousLink();
  if (n == nullptr) {
    _length = at;  // walked off the end: that many children
    return KivDOMNode();
  }
  _cursorNode = n;
  _cursorIndex = at;
  return kivDOMHandle<KivDOMNode>(n);
}

KivDOMNode KivRDOMNodeList::getNamedItem(long tag, KivDOMNode &after) {
  if (_map != nullptr) return kivDOMHandle<KivDOMNode>(_map->getNamedItem(tag, after));
  Lock lock(_parent);
  return kivDOMHandle<KivDOMNode>(_parent->getNamedItem(tag, after));
}

KivDOMNode KivRDOMNodeList::getNamedItem(long tag) {
  KivDOMNode none;
  return getNamedItem(tag, none);
}

KivDOMNode KivRDOMNodeList::getNamedItem(KivString const &name, KivDOMNode &after) {
  return getNamedItem(KivNameToTag(name), after);
}

KivDOMNode KivRDOMNodeList::getNamedItem(KivString const &name) {
  KivDOMNode none;
  return getNamedItem(KivNameToTag(name), none);
}

long KivRDOMNodeList::indexOf(KivDOMNode &node) {
  if (_map != nullptr) return _map->indexOf(node);
  Lock lock(_parent);
  if (_parent->_contentKind() != KivRDOMParentNode::kivContentChain) return -1;
  KivRObject *wanted = identity(node);
  if (wanted == nullptr) return -1;
  long at = 0;
  for (KivRDOMChildNode *c = _parent->_content().first; c != nullptr; c = c->_nextLink(), ++at)
    if (static_cast<KivRObject *>(c) == wanted) return at;
  return -1;
}

// ---------------------------------------------------------------------------
// Changing.

KivDOMNode KivRDOMNodeList::removeNamedItem(KivString const &name) {
  if (_map != nullptr) return _map->removeNamedItem(name);
  Lock lock(_parent);
  KivDOMNode found = getNamedItem(name);
  return _parent->removeChild(found);
}

// Both kinds: by the node's name through this list's own operations.
KivDOMNode KivRDOMNodeList::setNamedItem(KivDOMNode &node) {
  if (node.getRealObj() == nullptr) return KivDOMNode();
  KivDOMNode old = getNamedItem(node.getNodeName());
  if (old.getRealObj() == nullptr) {
    appendNamedItem(node);
    return KivDOMNode();
  }
  replaceNamedItem(indexOf(old), node);
  return old;
}

void KivRDOMNodeList::replaceNamedItem(long index, KivDOMNode &node) {
  if (_map != nullptr) return _map->replaceNamedItem(index, node);
  Lock lock(_parent);
  KivDOMNode old = item(index);
  _parent->replaceChild(node, old);
}

KivDOMNode KivRDOMNodeList::insertNamedItem(KivDOMNode &node, long index) {
  if (node.getRealObj() == nullptr) return KivDOMNode();
  if (index < 0) index = 0;
  if (_map != nullptr) return _map->insertNamedItem(node, index);
  Lock lock(_parent);
  _parent->insert(node, index);
  return node;
}

void KivRDOMNodeList::appendNamedItem(KivDOMNode &node) {
  if (_map != nullptr) return _map->appendNamedItem(node);
  Lock lock(_parent);
  _parent->appendChild(node);
}

// ---------------------------------------------------------------------------
// Walking and writing.

namespace {

// Calls step (child) for each child of parent's chain in order while it
// answers 1; answers the last answer (1 for no children). The child is held
// through its step and its next sibling read after it, while it still
// stands in this chain: a step that removes it ends the loop, no freed link
// is followed. The caller holds the parent's lock.
template <typename Step>
int kivChainEach(KivRDOMParentNode *parent, Step step) {
  int result = 1;
  KivRDOMChildNode *c = parent->_content().first;
  while (c != nullptr && result == 1) {
    KivDOMNode child = kivDOMHandle<KivDOMNode>(c);
    result = step(child);
    if (!c->_inChain() || c->_parentLink() != parent) break;
    c = c->_nextLink();
  }
  return result;
}

}  // namespace

int KivRDOMNodeList::_walk(KivRDOMParentNode *parent, KivVisitor &visitor) {
  if (parent->_contentKind() != KivRDOMParentNode::kivContentChain) {
    KivString const text = parent->_inlineText();
    if (text.getRealObj() == nullptr) return 1;
    KivDOMText node(parent->getObject(static_cast<long>(kivClassDomText)));
    node.setData(text);
    return node.traverse(visitor);
  }
  return kivChainEach(parent, [&visitor](KivDOMNode &child) { return child.traverse(visitor); });
}

int KivRDOMNodeList::traverse(KivVisitor &visitor) {
  if (_map != nullptr) return _map->traverse(visitor);
  Lock lock(_parent);
  return _walk(_parent, visitor);
}

// A live view prints its parent's content: nothing at the writer's element
// probe (so an element that hands its steps to its view is asked at each
// step), else an inline value as escaped text, or each child through the
// writer. A child left out is counted by the writer's run, not here.
int KivRDOMNodeList::serializeAsXML(KivDOMWriter &writer) {
  if (_map != nullptr) return 1;
  if (writer.getState() == kivPhaseElementProbe) return 1;
  Lock lock(_parent);
  if (_parent->_contentKind() != KivRDOMParentNode::kivContentChain) {
    KivString const text = _parent->_inlineText();
    if (text.getRealObj() != nullptr) writer.normalizedWrite(text);
    return 1;
  }
  kivChainEach(_parent, [&writer](KivDOMNode &child) {
    writer.serializeAsXML(child);
    return 1;
  });
  return 1;
}
