// KivRDOMNode: the real object behind every XML node, and the answers of a
// node kind that lacks a feature (empty results, nothing changed).
//
// It keeps the node flags (bit 0 capturing changes, bit 1 not persistent)
// and the changes element (one counted reference on its real object), made
// on first request through the factory (an element named "KIVDeltas", owned
// by the node's service). The change-record
// steps below are the one way every node kind records an edit.
#ifndef KIV_XML_KIVRDOMNODE_H
#define KIV_XML_KIVRDOMNODE_H

#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivString.h>

#include <cstdint>

class KivRDOMDocument;

class KivRDOMNode : public KivRObject {
  KIV_REAL_CLASS(KivDOMNode)

 public:
  enum : uint32_t { kivNodeCapturing = 1, kivNodeNotPersistent = 2 };

  KivRDOMNode();
  ~KivRDOMNode() override;

  KivObject createAnother() override;

  // The document that makes new nodes on behalf of this node (records,
  // clones): its owner document, else the factory's default document, with
  // a counted reference taken; null when there is neither.
  KivRDOMDocument *_makerDocument();

  // Change records. A new record element named by tag, made by the maker
  // document (parentless without one); an empty handle when no element can
  // be made.
  KivDOMElement _newRecord(long tag);
  // Appends a filled record to this node's changes element.
  void _addRecord(KivDOMElement &record);
  // A record of an edit of text: children "Before" and "After" holding the
  // two texts, as string values. Called only while capturing.
  void _recordEdit(long tag, KivString const &before, KivString const &after);

 protected:
  uint32_t _nodeFlags;
  KivRObject *_changes;
};

#endif
