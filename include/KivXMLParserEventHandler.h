// KivXMLParserEventHandler: the hook that the XML parser offers every new
// element while a class has installed it (KivRXMLParser::setEventHandler,
// typically from the class's own _beginFromXML, put back in its
// _endFromXML).
//
// handleElement gets a pointer to a handle on the new element (its outer
// handle when it has one) and the node it would be appended to, the real
// object of the innermost open element or of the document. A nonzero answer
// takes the element: the parser does not append it and the handler becomes
// responsible for it. Either way the parser goes on building the element's
// children into it, and returns to the node that was current before the
// element once the element ends. It is called on the parsing thread, inside
// the run; the parser does not own the handler.
#ifndef KIV_KIVXMLPARSEREVENTHANDLER_H
#define KIV_KIVXMLPARSEREVENTHANDLER_H

#include <KivAPI.h>

class KivDOMElement;
class KivRDOMParentNode;

class KIV_API KivXMLParserEventHandler {
 public:
  virtual int handleElement(KivDOMElement *element, KivRDOMParentNode *current) = 0;

 protected:
  KivXMLParserEventHandler() = default;
  KivXMLParserEventHandler(KivXMLParserEventHandler const &) = default;
  KivXMLParserEventHandler &operator=(KivXMLParserEventHandler const &) = default;
  virtual ~KivXMLParserEventHandler() = default;
};

#endif
