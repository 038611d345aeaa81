// Named node maps: node handles in insertion order, found by node name or
// by identity.
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivProcess.h>
#include <KivString.h>

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNamedNodeMap.h"

// Keeps node handles in one array and finds them by a linear scan, so a lookup costs time in
// proportion to the length. The lookups, setNamedItem and removeNamedItem share _find, whose start
// index lets a search resume behind a known node. Appending and inserting compare no names, so one
// name can occur several times; setNamedItem and removeNamedItem then act on the first match.
KIV_BRIDGE_DEFINE(KivDOMNamedNodeMap)

namespace {

// The identity of a node: its real object (null for none, which matches
// nothing).
inline KivRObject *identity(KivObject const &node) {
  return node.getRealObj() == nullptr ? nullptr : node.getRealKivObj();
}

}  // namespace

KivRDOMNamedNodeMap::KivRDOMNamedNodeMap() : KivRObject(), _nodes(KivRArray::InPlace()) {}

KivRDOMNamedNodeMap::~KivRDOMNamedNodeMap() {}

KivObject KivRDOMNamedNodeMap::createAnother() { return KivObject(new KivRDOMNamedNodeMap()); }

long KivRDOMNamedNodeMap::getLength() { return _nodes.size(); }

KivDOMNode KivRDOMNamedNodeMap::item(long index) {
  if (index < 0 || index >= _nodes.size()) return KivDOMNode();
  return KivDOMNode(_nodes.at(index));
}

long KivRDOMNamedNodeMap::indexOf(KivDOMNode &node) {
  KivRObject *wanted = identity(node);
  if (wanted == nullptr) return -1;
  long const n = _nodes.size();
  for (long i = 0; i < n; ++i)
    if (identity(_nodes.at(i)) == wanted) return i;
  return -1;
}

// An empty handle starts the search at 0, and a node at index 2 starts it at 3. A node that is not
// in the map gives -1, which _find passes on as "not found" instead of starting over from the
// front.
long KivRDOMNamedNodeMap::_startBehind(KivDOMNode &after) {
  if (after.getRealObj() == nullptr) return 0;
  long at = indexOf(after);
  return at < 0 ? -1 : at + 1;
}

long KivRDOMNamedNodeMap::_find(KivString const &name, long start, bool elementsOnly) {
  if (start < 0) return -1;
  for (long i = start; i < _nodes.size(); ++i) {
    KivDOMNode node(_nodes.at(i));
    if (node.getRealObj() == nullptr) continue;
    if (elementsOnly && kivDOMReal<KivRDOMElement>(node) == nullptr) continue;
    KivString nodeName = node.getNodeName();
    if (nodeName.getRealObj() != nullptr && nodeName.equals(name)) return i;
  }
  return -1;
}

KivDOMNode KivRDOMNamedNodeMap::getNamedItem(KivString const &name, KivDOMNode &after) {
  long at = _find(name, _startBehind(after), false);
  return at < 0 ? KivDOMNode() : KivDOMNode(_nodes.at(at));
}

KivDOMNode KivRDOMNamedNodeMap::getNamedItem(KivString const &name) {
  KivDOMNode none;
  return getNamedItem(name, none);
}

// Called without a bridge: takes the map's lock itself. The element stays
// alive while the map holds it.
KivRDOMElement *KivRDOMNamedNodeMap::getNamedItem(long tag, KivDOMNode &after) {
  KivBridgeCore::Guard<KivRObject> guard(this);
  long at = _find(KivProcess::tagToName(tag), _startBehind(after), true);
  return at < 0 ? nullptr : kivDOMReal<KivRDOMElement>(_nodes.at(at));
}

KivDOMNode KivRDOMNamedNodeMap::setNamedItem(KivDOMNode &node) {
  if (node.getRealObj() == nullptr) return KivDOMNode();
  long at = _find(node.getNodeName(), 0, false);
  if (at < 0) {
    appendNamedItem(node);
    return KivDOMNode();
  }
  // This handle keeps the old node alive for the caller, since the map may hold its last other
  // reference.
  KivDOMNode old(_nodes.at(at));
  replaceNamedItem(at, node);
  return old;
}

void KivRDOMNamedNodeMap::replaceNamedItem(long index, KivDOMNode &node) {
  _nodes.put(index, node);  // nothing outside 0..length-1
}

KivDOMNode KivRDOMNamedNodeMap::insertNamedItem(KivDOMNode &node, long index) {
  // Out-of-range positions are clamped: a negative index inserts at the front, and index 7 in a
  // map of three entries appends.
  if (index < 0) index = 0;
  if (index < _nodes.size())
    _nodes.insert(index, node);
  else
    _nodes.addElement(node);
  return node;
}

void KivRDOMNamedNodeMap::appendNamedItem(KivDOMNode &node) { _nodes.addElement(node); }

KivDOMNode KivRDOMNamedNodeMap::removeNamedItem(KivString const &name) {
  long at = _find(name, 0, false);
  if (at < 0) return KivDOMNode();
  return KivDOMNode(_nodes.remove(at));
}

int KivRDOMNamedNodeMap::traverse(KivVisitor &visitor) {
  // An entry that answers 0 ends the walk, and that 0 is passed on; an empty map answers 1.
  int result = 1;
  for (long i = 0; result != 0 && i < _nodes.size(); ++i)
    result = KivDOMNode(_nodes.at(i)).traverse(visitor);
  return result;
}
