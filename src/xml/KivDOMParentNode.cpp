// Parent nodes: the child chain, inline values and their conversion, and
// the release of a chain without recursion.
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMParentNode.h>
#include <KivDate.h>
#include <KivString.h>

#include "core/KivLogSink.h"
#include "core/KivObjectInternals.h"
#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMNodeList.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMText.h"

// Stores a node's content in one union, _value, whose live member _kind names: the head of a
// doubly linked child chain, or a single inline value. A value appended to an empty node stays
// inline until another append or a read through _firstChild makes _unSmashLeaf turn it into a text
// child. A child node passes _mayHold, then _adopt, then _linkBefore, then _setLink, so a refused
// child leaves both its old and its new parent untouched. The chain owns one counted reference to
// each child, and _changeCount rises with each link, unlink and release of content.
KIV_BRIDGE_DEFINE(KivDOMParentNode)

namespace {

// Children whose last reference a dying parent held. The outermost release
// on a thread drains the queue, so freeing a deep tree never recurses: each
// child's own chain joins the queue while the loop below goes on.
struct ReleaseQueue {
  // The queue is threaded through the children's own _next fields, so queueing a child needs no
  // memory.
  KivRDOMChildNode *head = nullptr;
  KivRDOMChildNode *tail = nullptr;
  // True while the outermost release on this thread runs its loop; nested releases then only add
  // to the queue.
  bool draining = false;
};
// One queue per thread, so it needs no lock.
thread_local ReleaseQueue tReleaseQueue;

char const kTwoParents[] = "Attempt to make a child have two parents";
char const kOwnAncestor[] = "Attempt to make a node a child of itself or of its descendant";

}  // namespace

// _kind and _value must agree at all times; a chain whose first is null is the empty node.
KivRDOMParentNode::KivRDOMParentNode() : _kind(kivContentChain), _last(nullptr), _changeCount(0) {
  _value.first = nullptr;
}

KivRDOMParentNode::KivRDOMParentNode(KivDOMOwner owner)
    : KivRDOMChildNode(owner), _kind(kivContentChain), _last(nullptr), _changeCount(0) {
  _value.first = nullptr;
}

KivRDOMParentNode::~KivRDOMParentNode() { _releaseContent(); }

KivObject KivRDOMParentNode::createAnother() { return KivObject(new KivRDOMParentNode()); }

int KivRDOMParentNode::isOfType(long classID) {
  return classID == kivClassDomParentNode ? 1 : KivRDOMChildNode::isOfType(classID);
}

// ---------------------------------------------------------------------------
// Releasing the content.

void KivRDOMParentNode::_releaseContent() {
  // The content is copied out and the node made empty before anything is released. A release can
  // run destructors, and code reached from there must not find pointers that are on their way out.
  // A repeated call finds an empty chain and returns early.
  int8_t const kind = _kind;
  ChildValue const value = _value;
  _kind = kivContentChain;
  _value.first = nullptr;
  _last = nullptr;
  ++_changeCount;
  switch (kind) {
    case kivContentString:
      value.string->release();
      return;
    case kivContentDate:
    case kivContentObject:
      value.object->release();
      return;
    case kivContentChain:
      break;
    default:
      return;
  }
  if (value.first == nullptr) return;
  ReleaseQueue &queue = tReleaseQueue;
  KivRDOMDocument *home = nullptr;
  // Kept apart from home because null is a valid answer: the default document is asked for once,
  // and not at all when no child is held elsewhere.
  bool homeAsked = false;
  for (KivRDOMChildNode *child = value.first; child != nullptr;) {
    // Read first, because _next is cleared here and then reused as the queue's link.
    KivRDOMChildNode *next = child->_next;
    child->_next = nullptr;
    child->_previous = nullptr;
    if (KivObjectInternals::count(child) > 1) {
      // Held elsewhere: it stays, detached onto the default document.
      if (!homeAsked) {
        home = kivDOMDefaultDocument();
        homeAsked = true;
      }
      // When this node is itself the default document, the survivor gets no owner, as it must not
      // point at a node giving up its content. The link changes before the release, after which
      // the child may be gone.
      child->_setLink(home != this ? home : nullptr, false);
      child->release();
    } else {
      // The child may wait in the queue until after this parent is freed, so it must not point
      // back at it.
      child->_parent = nullptr;
      child->_link = 0;
      // In chain order: the blocks go back to the allocator as they came.
      if (queue.tail != nullptr)
        queue.tail->_next = child;
      else
        queue.head = child;
      queue.tail = child;
    }
    child = next;
  }
  if (home != nullptr) home->release();
  // Take a root holding a, which holds b. Releasing the root queues a and starts the loop; freeing
  // a comes back here, queues b and returns; the loop then frees b. The stack stays equally
  // shallow at any tree depth.
  if (queue.draining) return;
  queue.draining = true;
  while (queue.head != nullptr) {
    KivRDOMChildNode *child = queue.head;
    queue.head = child->_next;
    // The tail is reset before the release below, which can queue more children and would
    // otherwise link them to a freed node.
    if (queue.head == nullptr) queue.tail = nullptr;
    child->_next = nullptr;
    child->release();
  }
  queue.draining = false;
}

// ---------------------------------------------------------------------------
// Inline values.

KivString KivRDOMParentNode::_inlineText() {
  // A chain gives an empty handle, which callers can tell from a value whose text has no
  // characters.
  switch (_kind) {
    case kivContentString:
      return kivStringWrap(_value.string);
    case kivContentLong:
      return KivString::valueOf(static_cast<long>(_value.integer));
    case kivContentBool:
      return KivString::valueOf(_value.boolean);
    case kivContentLongLong:
      return KivString::valueOf(_value.longValue);
    case kivContentFloat:
      return KivString::valueOf(_value.floatValue);
    case kivContentDouble:
      return KivString::valueOf(_value.doubleValue);
    case kivContentDate:
    case kivContentObject:
      return _value.object->toString();
    default:
      return KivString();
  }
}

// The memory block is storage a caller may offer for the text node; none
// is ever offered, and the node comes from the library's allocator.
bool KivRDOMParentNode::_unSmashLeaf(KivRPooledMemoryAllocator *) {
  if (_kind == kivContentChain) return true;
  // Made while the inline value is still in place, because _inlineText reads it. On failure the
  // node keeps its value unchanged.
  KivRDOMText *text = new KivRDOMText(_inlineText(), KivDOMOwner{nullptr});
  if (text == nullptr) return false;
  // _value is a union, so writing first below overwrites the old pointer; this copy is what lets
  // its reference be released at the end.
  int8_t const kind = _kind;
  ChildValue const value = _value;
  _kind = kivContentChain;
  _value.first = nullptr;
  _last = nullptr;
  text->KivRObject::addRef();
  _linkBefore(text, nullptr);
  text->_setLink(this, true);
  if (kind == kivContentString) value.string->release();
  if (kind == kivContentDate || kind == kivContentObject) value.object->release();
  return true;
}

KivRDOMChildNode *KivRDOMParentNode::_firstChild() {
  // Even a read converts an inline value, so a plain look at the children changes the
  // representation. Null means no children or a failed conversion.
  if (_kind != kivContentChain) _unSmashLeaf(nullptr);
  return _kind == kivContentChain ? _value.first : nullptr;
}

// ---------------------------------------------------------------------------
// Linking.

bool KivRDOMParentNode::_isSelfOrAncestor(KivRDOMNode *node) {
  // The climb follows _parent only while the node stands in a chain. For a detached node that link
  // names an owning document, not a parent.
  for (KivRDOMChildNode *n = this; n != nullptr; n = n->_inChain() ? n->_parent : nullptr)
    if (static_cast<KivRDOMNode *>(n) == node) return true;
  return false;
}

bool KivRDOMParentNode::_mayHold(KivRDOMChildNode *child) {
  bool cycle = static_cast<KivRDOMNode *>(child) == this;
  // With a holding b and b holding c, appending a to c climbs c, b, a and is refused. A childless
  // node skips the climb, so appending leaves costs the same at any depth.
  if (!cycle) {
    // Only a node with children can be an ancestor of this one.
    KivRDOMParentNode *p = KivBridgeCore::asReal<KivRDOMParentNode>(child);
    cycle = p != nullptr && p->_kind == kivContentChain && p->_value.first != nullptr &&
            _isSelfOrAncestor(child);
  }
  if (cycle) kivLogLine(2, kOwnAncestor);
  return !cycle;
}

bool KivRDOMParentNode::_adopt(KivRDOMChildNode *child, KivRPooledMemoryAllocator *memory) {
  // On success the child stands in no chain and carries one reference meant for this one, so the
  // caller must link it. If it was already a child here, this chain has just become shorter:
  // positions and neighbours have to be read after this call.
  if (!_unSmashLeaf(memory)) return false;
  child->KivRObject::addRef();  // this chain's reference, before the old one goes
  if (child->_inChain()) {
    kivLogLine(2, kTwoParents);
    child->_parent->_unlink(child);
    child->release();
  }
  return true;
}

// Only places the child; the caller has taken the reference and calls _setLink afterwards. next
// must stand in this chain, or be null for the end.
void KivRDOMParentNode::_linkBefore(KivRDOMChildNode *child, KivRDOMChildNode *next) {
  ++_changeCount;
  child->_next = next;
  if (next == nullptr) {
    child->_previous = _last;
    if (_last != nullptr)
      _last->_next = child;
    else
      _value.first = child;
    _last = child;
    return;
  }
  // Putting X before B in the chain A, B sets X between them from both sides; before A there is no
  // previous node, so X becomes the head.
  KivRDOMChildNode *previous = next->_previous;
  child->_previous = previous;
  next->_previous = child;
  if (previous != nullptr)
    previous->_next = child;
  else
    _value.first = child;
}

// Leaves the reference and the parent link alone: the caller either moves them to a new chain or
// ends them with _letGo.
void KivRDOMParentNode::_unlink(KivRDOMChildNode *child) {
  ++_changeCount;
  KivRDOMChildNode *previous = child->_previous;
  KivRDOMChildNode *next = child->_next;
  if (previous != nullptr)
    previous->_next = next;
  else
    _value.first = next;
  if (next != nullptr)
    next->_previous = previous;
  else
    _last = previous;
  child->_next = nullptr;
  child->_previous = nullptr;
}

// Gives a child already unlinked to the default document and drops the chain's reference. The
// release comes last because it may free the child; a caller that returns the child must hold a
// handle first.
void KivRDOMParentNode::_letGo(KivRDOMChildNode *child) {
  KivRDOMDocument *home = kivDOMDefaultDocument();
  child->_setLink(home, false);
  if (home != nullptr) home->release();
  child->release();
}

// ---------------------------------------------------------------------------
// Appending.

KivDOMNode KivRDOMParentNode::appendChild(KivDOMNode const &node) {
  KivRDOMChildNode *child = kivDOMReal<KivRDOMChildNode>(node);
  if (child == nullptr || !_mayHold(child)) return KivDOMNode();
  if (capturingChanges() != 0) {
    KivDOMElement record = _newRecord(kivTagAppendChild);
    // The record takes a clone, because a node stands in one chain at a time and appending it here
    // would pull it out of its present parent.
    record.appendChild(node.cloneNode(1));
    _addRecord(record);
  }
  if (!_adopt(child, nullptr)) return KivDOMNode();
  _linkBefore(child, nullptr);
  child->_setLink(this, true);
  return kivDOMHandle<KivDOMNode>(child);
}

void KivRDOMParentNode::appendChild(KivRDOMChildNode *child, KivRPooledMemoryAllocator *memory) {
  if (child == nullptr || !_mayHold(child) || !_adopt(child, memory)) return;
  _linkBefore(child, nullptr);
  child->_setLink(this, true);
}

void KivRDOMParentNode::_insertAfter(KivRDOMChildNode *child, KivRDOMChildNode *ref) {
  if (child == nullptr || !_mayHold(child)) return;
  if (capturingChanges() != 0) {
    KivDOMElement record = _newRecord(kivTagAppendChild);
    record.appendChild(kivDOMHandle<KivDOMNode>(child).cloneNode(1));
    _addRecord(record);
  }
  if (!_adopt(child, nullptr)) return;
  // Evaluated after _adopt, which may have taken the child out of this very chain: moving X behind
  // A in A, X, B must see B as the next node. A reference node that is null, stands elsewhere or
  // is the child itself means appending at the end.
  bool const here = ref != nullptr && ref->_inChain() && ref->_parent == this && ref != child;
  _linkBefore(child, here ? ref->_next : nullptr);
  child->_setLink(this, true);
}

void KivRDOMParentNode::_appendText(KivString const &text) {
  KivRDOMText *node = new KivRDOMText(text, KivDOMOwner{nullptr});
  if (node == nullptr) return;
  KivDOMNode keep = kivDOMHandle<KivDOMNode>(node);  // freed if it cannot be linked
  appendChild(node, nullptr);
}

void KivRDOMParentNode::appendChild(double value, KivRPooledMemoryAllocator *) {
  // The pattern of all by-value appends: inline in an empty node, otherwise a text child.
  // Appending 1.5 and then 2.5 keeps 1.5 inline at first; the second call turns it into a text
  // child and adds another behind it.
  if (!_isEmpty()) return _appendText(KivString::valueOf(value));
  _kind = kivContentDouble;
  _value.doubleValue = value;
}

void KivRDOMParentNode::appendChild(float value, KivRPooledMemoryAllocator *) {
  if (!_isEmpty()) return _appendText(KivString::valueOf(value));
  _kind = kivContentFloat;
  _value.floatValue = value;
}

void KivRDOMParentNode::appendChild(long long value, KivRPooledMemoryAllocator *) {
  if (!_isEmpty()) return _appendText(KivString::valueOf(value));
  _kind = kivContentLongLong;
  _value.longValue = value;
}

void KivRDOMParentNode::appendChild(int value, KivRPooledMemoryAllocator *) {
  if (!_isEmpty()) return _appendText(KivString::valueOf(value));
  // The int overload is the boolean one; numbers come through the long overload and get a kind of
  // their own.
  _kind = kivContentBool;
  _value.boolean = value;
}

void KivRDOMParentNode::appendChild(long value, KivRPooledMemoryAllocator *) {
  // Narrowed before the branch, so the inline form and the text form show the same number.
  int32_t const v = static_cast<int32_t>(value);
  if (!_isEmpty()) return _appendText(KivString::valueOf(static_cast<long>(v)));
  _kind = kivContentLong;
  _value.integer = v;
}

void KivRDOMParentNode::appendChild(KivRObject *object, KivRPooledMemoryAllocator *) {
  if (object == nullptr) return;
  // A child node appended by value is an ordinary child.
  KivRDOMChildNode *child = KivBridgeCore::asReal<KivRDOMChildNode>(object);
  if (child != nullptr) return appendChild(child, nullptr);
  if (!_isEmpty()) return _appendText(object->toString());
  // Inline, the object is shared and its text is read when asked for; the text child above fixes
  // the text at the time of the append.
  object->addRef();
  _kind = kivContentObject;
  _value.object = object;
}

void KivRDOMParentNode::appendChild(KivObject &object, KivRPooledMemoryAllocator *memory) {
  appendChild(object.getRealKivObj(), memory);
}

// A date appended by value: into an empty node it is held inline (one
// counted reference; shared with the caller, whose later changes through
// its own handle show here without this node's lock), otherwise its text
// becomes a text child. A handle on no date appends nothing, as an empty
// one does. The form that takes the date's real object is defined with the
// date class, the only place that class is complete; it comes here.
void KivRDOMParentNode::appendChild(KivDate &date, KivRPooledMemoryAllocator *) {
  KivRObject *object = date.getRealKivObj();
  if (object == nullptr || object->isOfType(kivClassDate) == 0) return;
  if (!_isEmpty()) return _appendText(object->toString());
  object->addRef();
  _kind = kivContentDate;
  _value.object = object;
}

void KivRDOMParentNode::appendChild(KivRString *string, KivRPooledMemoryAllocator *) {
  if (string == nullptr) return;
  if (!_isEmpty()) return _appendText(kivStringWrap(string));
  // The string object is shared, not copied; _releaseContent or _unSmashLeaf gives this reference
  // back.
  string->addRef();
  _kind = kivContentString;
  _value.string = string;
}

void KivRDOMParentNode::appendChild(KivString const &string, KivRPooledMemoryAllocator *memory) {
  if (string.getRealObj() == nullptr) return;
  KivRString *real = kivStringUnwrap(string);
  if (real != nullptr) return appendChild(real, memory);
  // A caller's string class: its text, as a child.
  _appendText(string.toString());
}

void KivRDOMParentNode::insert(KivDOMNode &node, long index) {
  threadSafeMethodBegin();
  // The work sits inside the condition because an early return would skip threadSafeMethodEnd.
  KivRDOMChildNode *child = kivDOMReal<KivRDOMChildNode>(node);
  if (child != nullptr && _mayHold(child) && _adopt(child, nullptr)) {
    // The index counts without the child itself: moving A to index 1 in A, B, C walks B, C and
    // gives B, A, C. A negative index inserts at the front, one past the end appends.
    KivRDOMChildNode *next = _value.first;
    for (long i = 0; next != nullptr && i < index; ++i) next = next->_next;
    _linkBefore(child, next);
    child->_setLink(this, true);
  }
  threadSafeMethodEnd();
}

// ---------------------------------------------------------------------------
// Reading the chain.

KivDOMNode KivRDOMParentNode::item(long index) {
  // A negative index gives the first child, and one past the end an empty handle.
  KivRDOMChildNode *n = _firstChild();
  for (long i = 0; n != nullptr && i < index; ++i) n = n->_next;
  return kivDOMHandle<KivDOMNode>(n);
}

long KivRDOMParentNode::getLength() {
  // An inline value counts as the one text child it would become, without being converted.
  if (_kind != kivContentChain) return 1;
  long n = 0;
  for (KivRDOMChildNode *c = _value.first; c != nullptr; c = c->_next) ++n;
  return n;
}

KivDOMNode KivRDOMParentNode::getFirstChild() { return kivDOMHandle<KivDOMNode>(_firstChild()); }

KivDOMNode KivRDOMParentNode::getFirstChild(long nodeType) {
  for (KivRDOMChildNode *c = _firstChild(); c != nullptr; c = c->_next)
    if (c->getNodeType() == nodeType) return kivDOMHandle<KivDOMNode>(c);
  return KivDOMNode();
}

KivDOMNode KivRDOMParentNode::getLastChild() {
  // Called for its conversion alone: _last describes the children only once the content is a
  // chain.
  _firstChild();
  return kivDOMHandle<KivDOMNode>(_kind == kivContentChain ? _last : nullptr);
}

int KivRDOMParentNode::hasChildNodes() { return _isEmpty() ? 0 : 1; }

KivDOMNodeList KivRDOMParentNode::getChildNodes() {
  // Each call makes a new live view, which holds a reference to this node for as long as it
  // exists.
  return kivDOMHandle<KivDOMNodeList>(new KivRDOMNodeList(*this));
}

KivRDOMElement *KivRDOMParentNode::getNamedItem(long tag, KivDOMNode &after) {
  // An inline value can only become text, so it holds no element to find and is left unconverted.
  if (_kind != kivContentChain) return nullptr;
  KivRDOMChildNode *c = _value.first;
  if (after.getRealObj() != nullptr) {
    KivRObject *mark = after.getRealKivObj();
    while (c != nullptr && static_cast<KivRObject *>(c) != mark) c = c->_next;
    // The node to search behind is not a child here, so nothing is found; the search does not fall
    // back to the first child.
    if (c == nullptr) return nullptr;
    c = c->_next;
  }
  for (; c != nullptr; c = c->_next) {
    if (c->getNodeType() != kivNodeTypeElement) continue;
    KivRDOMElement *e = KivBridgeCore::asReal<KivRDOMElement>(c);
    if (e != nullptr && e->getNodeID() == tag) return e;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Removing and replacing.

KivDOMNode KivRDOMParentNode::removeChild(KivDOMNode &node) {
  // Inline content has no child nodes, so there is nothing to unlink and the handle comes back as
  // it was passed.
  if (node.getRealObj() == nullptr || _kind != kivContentChain) return node;
  if (capturingChanges() != 0) {
    // Also for a node that turns out not to be a child.
    KivDOMElement record = _newRecord(kivTagRemoveChild);
    record.appendChild(node.cloneNode(1));
    _addRecord(record);
  }
  KivRDOMChildNode *child = kivDOMReal<KivRDOMChildNode>(node);
  if (child == nullptr || !child->_inChain() || child->_parent != this) return node;
  KivDOMNode result = kivDOMHandle<KivDOMNode>(child);  // before this chain lets go
  _unlink(child);
  _letGo(child);
  return result;
}

KivDOMNode KivRDOMParentNode::replaceChild(KivDOMNode const &newNode, KivDOMNode const &oldNode) {
  if (newNode.getRealObj() == nullptr || oldNode.getRealObj() == nullptr) return oldNode;
  KivRDOMChildNode *fresh = kivDOMReal<KivRDOMChildNode>(newNode);
  KivRDOMChildNode *old = kivDOMReal<KivRDOMChildNode>(oldNode);
  // Decides whether the chain will change: old must stand here and fresh must be a different child
  // node.
  bool const acts =
      old != nullptr && old->_inChain() && old->_parent == this && fresh != nullptr && fresh != old;
  // A refused cycle is told apart from the other cases by its empty handle, and it returns before
  // a record is made.
  if (fresh != nullptr && fresh != old && !_mayHold(fresh)) return KivDOMNode();
  if (capturingChanges() != 0) {
    KivDOMElement record = _newRecord(kivTagReplaceChild);
    record.appendChild(newNode.cloneNode(1));
    record.appendChild(oldNode.cloneNode(1));
    _addRecord(record);
  }
  if (!acts || !_adopt(fresh, nullptr)) return oldNode;
  // The new node may have stood beside the old one: its place is read now.
  KivRDOMChildNode *next = old->_next;
  // Replacing B by C in A, B, C: _adopt has taken C out, next is null, and the chain ends as A, C.
  // This handle keeps B alive through _letGo.
  KivDOMNode result = kivDOMHandle<KivDOMNode>(old);
  _unlink(old);
  _linkBefore(fresh, next);
  fresh->_setLink(this, true);
  _letGo(old);
  return result;
}

// ---------------------------------------------------------------------------
// Whole content and owner.

void KivRDOMParentNode::setChild(KivObject &object) {
  KivObject keep = object;  // the object may be held only by the old content
  // The old content goes first so that the append finds an empty node and can hold a plain value
  // inline. With an empty handle the node simply ends up empty.
  _releaseContent();
  appendChild(keep, nullptr);
}

void KivRDOMParentNode::setParent(KivObject &object) {
  KivRDOMDocument *doc = kivDOMReal<KivRDOMDocument>(object);
  // Sets an owner for a detached node only; one standing in a chain keeps its parent, and an
  // object that is no document is ignored.
  if (doc == nullptr || _inChain()) return;
  // A document owned, through its links, by this node would close a loop.
  for (KivRDOMChildNode *n = doc; n != nullptr; n = n->_parentLink())
    if (n == this) return;
  setParentNode(doc);
}
