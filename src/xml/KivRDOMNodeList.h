// KivRDOMNodeList: the real object of a node list: a live view of one
// parent's children (the parent's chain read at each call), or, once
// _useNodeMap has run, a result list over a named node map of its own.
//
// The view holds one counted reference on its parent (a parent never keeps
// its views, so there is no cycle) and calls the parent's real object
// directly, holding the parent's lock for the whole call. It keeps a
// cursor, the last (index, child) that item found and the length, valid
// while the parent's change count is the one it was read at.
#ifndef KIV_XML_KIVRDOMNODELIST_H
#define KIV_XML_KIVRDOMNODELIST_H

#include <KivDOMNodeList.h>

#include <cstdint>

class KivRDOMChildNode;
class KivRDOMNamedNodeMap;
class KivRDOMParentNode;
class KivRDOMResultMap;

class KivRDOMNodeList : public KivRObject {
  KIV_REAL_CLASS(KivDOMNodeList)

 public:
  // A live view of parent's children.
  explicit KivRDOMNodeList(KivRDOMParentNode &parent);
  ~KivRDOMNodeList() override;

  // A new live view of the same parent.
  KivObject createAnother() override;

  // Gives a new list a new, empty map, which makes it a result list for
  // good; nothing on a list that has one (or when none can be made).
  void _useNodeMap();
  // The result list's map (null for a live view), for the search that
  // fills it.
  KivRDOMNamedNodeMap *_resultMap() const;

  // The walk of parent's content, as the view's traverse makes it: an
  // inline value visited as a text node holding its text (not converted),
  // the children through their bridges while the visits answer 1. The
  // caller holds the parent's lock.
  static int _walk(KivRDOMParentNode *parent, KivVisitor &visitor);

 private:
  // Drops the cursor when the parent's chain changed since it was set.
  void _syncCursor();

  KivRDOMParentNode *_parent;
  KivRDOMResultMap *_map;
  uint64_t _cursorChanges;
  KivRDOMChildNode *_cursorNode;  // the child at _cursorIndex; null for none
  long _cursorIndex;
  long _length;  // -1 until counted
};

#endif
