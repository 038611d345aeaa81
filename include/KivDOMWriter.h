// KivDOMWriter: the serialiser, which writes a node and its subtree as XML
// text into a stream.
//
// The text is compact (nothing added between nodes) and always well-formed:
// text escapes "&", "<" and ">"; attribute values also a double quote, TAB,
// LF and CR (as character references); CDATA sections split "]]>", comments
// separate two '-' and a final '-' by a blank, and instruction data writes
// "?>" as "? >". Every piece of text becomes UTF-8: units 0x80-0xFF that
// already form well-formed UTF-8 (text read by the parser) keep their bytes,
// every other unit above 0x7F is written as the UTF-8 of its character (a
// surrogate pair as one character), and a character that XML 1.0 forbids as
// U+FFFD. An element or attribute whose name is not a well-formed XML name
// with a bound prefix is left out (an element with its subtree), logged once
// per call; a document writes one root element and no top-level text.
//
// A node may print itself: before each step the writer records a phase code
// (getState) and asks the node through its serializeAsXML (writer); a
// non-zero answer replaces the writer's own output for that step. The
// automatic "dt" attribute names a class other than the plain element, the
// automatic "xs" the owning service, unless the element has its own.
//
// serializeAsXML answers 1 when everything was written, 0 when something was
// left out or the calling thread's error stack got its first error during
// the call (and 0 on the null object). An empty stream swallows the output.
// A writer is used by one caller at a time: its bridges are thread-safe, so
// two threads sharing one writer take turns call by call.
#ifndef KIV_KIVDOMWRITER_H
#define KIV_KIVDOMWRITER_H

#include <KivObject.h>

class KivDOMDocument;
class KivDOMNode;
class KivIOStream;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMWriter_CLASS \
  (KivDOMWriter, KivObject, KivRDOMWriter, KivRObject, kivClassDomWriter, SAFE)
#define KivDOMWriter_BRIDGES(X, C)                                                           \
  X(C, int, serializeAsXML, (KivDOMNode & node), (node))                                     \
  X(C, int, serializeAsXML, (KivDOMNode & node, KivIOStream & stream), (node, stream))       \
  X(C, void, write, (signed char *bytes, long offset, long length), (bytes, offset, length)) \
  X(C, void, write, (KivString const &text), (text))                                         \
  X(C, long, into, (KivIOStream & source, long count, int encode), (source, count, encode))  \
  X(C, long, getState, (), ())                                                               \
  X(C, void, notifyElementBegin, (int hasContent), (hasContent))                             \
  X(C, void, notifyElementEnd, (int hasContent), (hasContent))                               \
  X(C, void, normalizedWrite, (KivString const &text), (text))                               \
  X(C, void, setView, (void *view), (view))                                                  \
  X(C, void, setView, (KivString const &first, KivString const &second, long flags),         \
    (first, second, flags))

class KIV_API KivDOMWriter : public KivObject {
  KIV_HANDLE_CLASS(KivDOMWriter)

 public:
  // Writes text escaped as element text into stream.
  static void normalizedWrite(KivIOStream &stream, KivString const &text);
  // A heap copy of the document handle, and its release (null is ignored).
  // Views select nothing: the writer prints every node.
  static void *compileView(KivDOMDocument &document);
  static void freeView(void *view);
};

KIV_BRIDGE_DECLARE(KivDOMWriter)

#endif
