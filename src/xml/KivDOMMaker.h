// KivDOMMaker: the document that makes new nodes on a node's behalf
// (clones, the tail that splitText splits off), held for one scope.
//
// It is the node's owner document, else the factory's default document, or
// none. A node made with KivDOMOwner{maker.document ()} is owned by that
// document, or parentless when there is none.
#ifndef KIV_XML_KIVDOMMAKER_H
#define KIV_XML_KIVDOMMAKER_H

#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMDocument.h"

class KivDOMMaker {
 public:
  explicit KivDOMMaker(KivRDOMNode *node) : _document(node->_makerDocument()) {}
  ~KivDOMMaker() {
    if (_document != nullptr) _document->release();
  }
  KivDOMMaker(KivDOMMaker const &) = delete;
  KivDOMMaker &operator=(KivDOMMaker const &) = delete;

  KivDOMOwner owner() const { return KivDOMOwner{_document}; }

 private:
  KivRDOMDocument *_document;
};

// A new node R (args..., owner) made for node (a clone): owned by node's
// maker document, or parentless. An empty handle when it cannot be made.
template <class R, class... Args>
KivDOMNode kivDOMMakeFor(KivRDOMNode *node, Args const &...args) {
  KivDOMMaker maker(node);
  return kivDOMHandle<KivDOMNode>(new R(args..., maker.owner()));
}

#endif
