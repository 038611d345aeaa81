// KivVisitor: the six operations that traverse calls in document order
// (a caller implements them). Each answers 1 to go on; any other value ends
// the walk and becomes the answer of the outer traverse (walks over a named
// node map or a result list go on for any value but 0, and the last
// attribute visit decides whether the element's walk goes on). Each node is
// visited once, depth first: an element's begin, its attributes, its
// content (an inline value as a text node holding its text), its end.
// Comments, processing instructions, document types, entities, entity
// references, notations and fragments have no visit: reaching one ends the
// walk with 0.
//
// The visitor runs on the walking thread with the walk's locks held (the
// nodes' from the root of the walk down): it must not wait for another
// thread that uses the tree. It may remove the node it visits, which ends
// the walk of that node's siblings; it must not otherwise change the tree
// under the node being walked.
#ifndef KIV_KIVVISITOR_H
#define KIV_KIVVISITOR_H

#include <KivAPI.h>

class KivDOMAttribute;
class KivDOMDocument;
class KivDOMElement;
class KivDOMText;

class KIV_API KivVisitor {
 public:
  KivVisitor() {}
  KivVisitor(KivVisitor const &) {}
  KivVisitor &operator=(KivVisitor const &) { return *this; }
  virtual ~KivVisitor();

  virtual int visitDocumentBegin(KivDOMDocument &document) = 0;
  virtual int visitDocumentEnd(KivDOMDocument &document) = 0;
  virtual int visitElementBegin(KivDOMElement &element) = 0;
  virtual int visitElementEnd(KivDOMElement &element) = 0;
  // A text node, a CDATA section, or the text form of an inline value.
  virtual int visitText(KivDOMText &text) = 0;
  virtual int visitAttribute(KivDOMAttribute &attribute) = 0;
};

#endif
