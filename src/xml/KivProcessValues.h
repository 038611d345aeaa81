// Element reads and writes that the process context and the thread services
// need from the element model: a child by name, an element's text and
// integer value, and a named text child, through the element's own look-ups
// and typed values (get, getString, setString, set).
#ifndef KIV_XML_KIVPROCESSVALUES_H
#define KIV_XML_KIVPROCESSVALUES_H

#include <KivAPI.h>
#include <KivDOMElement.h>

class KivDOMNode;
class KivString;

// True for an element node.
KIV_INTERNAL bool kivNodeIsElement(KivDOMNode &node);
// The first child element whose tag is the tag of name, or of tag; an
// empty handle when there is none.
KIV_INTERNAL KivDOMElement kivElementChild(KivDOMElement &element, KivString const &name);
KIV_INTERNAL KivDOMElement kivElementChild(KivDOMElement &element, long tag);
// The element's own text (its inline value or first text child) into *out;
// false when it holds none (*out unchanged).
KIV_INTERNAL bool kivElementText(KivDOMElement &element, KivString *out);
// The element's text read as a decimal integer (blanks around it allowed);
// false when it holds none or something else.
KIV_INTERNAL bool kivElementInteger(KivDOMElement &element, long *out);
// Makes value the element's own text (setString: the first child goes).
KIV_INTERNAL void kivElementSetText(KivDOMElement &element, KivString const &value);
// Sets a child named name holding value (set (name, value): it replaces the
// first such child).
KIV_INTERNAL void kivElementSetChildText(KivDOMElement &element, KivString const &name,
                                         KivString const &value);

#endif
