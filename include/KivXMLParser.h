// KivXMLParser: builds a document of the library's own nodes from XML text
// read from a stream (made by the factory: class kivClassXMLParser).
//
// buildObjects reads the stream to its end and answers the document, or an
// empty handle when the text is not well-formed XML, breaks a limit (256
// open elements, 2,147,483,647 bytes), ends early, or when the calling
// thread's error stack holds an error before, during or after the run. The
// failure pushes "XMLParserError" with the children "String", "Code",
// "Line", "Column" and "Byte". Input without a single byte answers a
// childless document and no error. With a filter (a path of names joined by
// "."; a namespaced name as "URI:local"), only the subtree of the first
// element whose path equals it is built.
//
// Names are interned in the tag dictionary; text is kept byte for byte (each
// byte one unit, no UTF-8 decoding); a lone line feed becomes "\r\n".
// Comments, processing instructions, the document type and references to
// entities the document declares itself are dropped; no external entity or
// DTD is ever loaded. An element's "dt" (or "ElementId") attribute names the
// class of the object made for it, unless setStandardDOM is on: so XML from
// outside chooses value classes, the services that own elements ("xs") and
// new names in the dictionary.
//
// A parser runs one document at a time: buildObjects called again from a
// hook inside its own run answers empty with "XMLParserError" ("parser
// busy"). The null object answers every method with the empty result.
// Every operation takes the parser's lock once it is shared between threads.
#ifndef KIV_KIVXMLPARSER_H
#define KIV_KIVXMLPARSER_H

#include <KivObject.h>

class KivDOMDocument;
class KivXPointer;
class KivXMLParserEventHandler;

// (handle, handle base, real class, real base, class ID, shape)
#define KivXMLParser_CLASS \
  (KivXMLParser, KivObject, KivRXMLParser, KivRObject, kivClassXMLParser, SAFE)
#define KivXMLParser_BRIDGES(X, C)                                                                \
  X(C, KivDOMDocument, buildObjects, (KivIOStream & in, KivXPointer const &filter), (in, filter)) \
  X(C, KivDOMDocument, buildObjects, (KivIOStream & in), (in))                                    \
  X(C, void, setStandardDOM, (), ())                                                              \
  X(C, void, setSubscribe, (), ())                                                                \
  X(C, void, setKivActions, (), ())                                                               \
  X(C, void, setKivDOM, (), ())                                                                   \
  KIV_REAL_ONLY_LINE(X, virtual KivXMLParserEventHandler *getEventHandler();)                     \
  KIV_REAL_ONLY_LINE(X, virtual void setEventHandler(KivXMLParserEventHandler *handler);)

class KIV_API KivXMLParser : public KivObject {
  KIV_HANDLE_CLASS(KivXMLParser)
};

KIV_BRIDGE_DECLARE(KivXMLParser)

#endif
