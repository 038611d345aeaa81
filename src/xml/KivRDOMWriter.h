// KivRDOMWriter: the real object of the serialiser.
//
// It keeps the output stream, the namespace bindings in scope (prefix, URI
// and the namespace depth that registered each, oldest first, no fixed
// limit), the phase of the step in progress, the namespace depth and the
// content flag of the element being written. Output is gathered in a small
// buffer and handed on in order: before `into` or any other call that
// reaches the stream, and at the end of each serializeAsXML.
//
// The protected operations are the writer's own steps; a writer derived from
// this class may override them.
#ifndef KIV_XML_KIVRDOMWRITER_H
#define KIV_XML_KIVRDOMWRITER_H

#include <KivDOMWriter.h>
#include <KivIOStream.h>
#include <KivString.h>

#include <cstddef>
#include <cstdint>

class KivDOMAttribute;
class KivDOMElement;
class KivDOMText;

// Phase codes: the step of writing in progress (getState).
#define KIV_WRITER_PHASE_TABLE(X) \
  X(DocumentBegin, 1)             \
  X(DocumentEnd, 2)               \
  X(DocumentContent, 3)           \
  X(DocumentAfter, 4)             \
  X(ElementOpen, 5)               \
  X(ElementName, 6)               \
  X(ElementNamespace, 7)          \
  X(ElementAttributes, 8)         \
  X(Attribute, 9)                 \
  X(AttributeAfter, 10)           \
  X(ElementContent, 11)           \
  X(ElementAfter, 12)             \
  X(CData, 13)                    \
  X(CDataAfter, 14)               \
  X(Text, 15)                     \
  X(TextAfter, 16)                \
  X(Comment, 17)                  \
  X(CommentAfter, 18)             \
  X(Instruction, 19)              \
  X(InstructionAfter, 20)         \
  X(ElementEnd, 21)               \
  X(ElementProbe, 22)

#define KIV_WRITER_PHASE_ENUM_(name, n) kivPhase##name = n,
enum KivWriterPhase : long { KIV_WRITER_PHASE_TABLE(KIV_WRITER_PHASE_ENUM_) };
#undef KIV_WRITER_PHASE_ENUM_

// Where a writer's bytes go instead of its stream (the library's own users
// that want the text itself, and tests). A sink takes no stream's content:
// `into` leaves it out and answers 0.
class KivDOMWriterSink {
 public:
  virtual void put(unsigned char const *bytes, size_t count) = 0;

 protected:
  ~KivDOMWriterSink() = default;
};

class KivRDOMWriter : public KivRObject {
  KIV_REAL_CLASS(KivDOMWriter)

 public:
  KivRDOMWriter();
  ~KivRDOMWriter() override;

  KivObject createAnother() override;

  // Sends the output to sink (null: to the stream again).
  void _setSink(KivDOMWriterSink *sink);
  // The log form: a credential (class kivClassCredential, or an element
  // whose "dt" is "Credential") is written as its start tag with that "dt"
  // and nothing else, <Login dt="Credential"/>, so that no log line shows
  // its content.
  void _setLogForm(bool on) { _logForm = on; }
  // Whether real is the node of the outermost serializeAsXML call, asked
  // while no nested call is in progress (a node that prints its own
  // document prologue writes it only there).
  bool _isOutermostNode(KivRObject const *real) const {
    return real != nullptr && _calls == 1 && _top == real;
  }

  // How a piece of text is written (step E and the markup rules).
  enum PieceMode : uint8_t {
    kivPieceRaw,        // names, markup, a self-printing node's text
    kivPieceText,       // element text: & < >
    kivPieceAttribute,  // attribute values: also " TAB LF CR
    kivPieceCData,      // CDATA content: "]]>" split
    kivPieceComment,    // comment content: no "--", no final '-'
    kivPieceData        // instruction data: no "?>"
  };

 protected:
  virtual int print(KivDOMNode &node);
  virtual void printNamespaceDecl(KivDOMNode &node);
  virtual KivString lookupNS(KivString const &prefix);
  virtual void registerNS(KivString const &prefix, KivString const &uri);
  virtual void nsStackPush();
  virtual void nsStackPop();
  virtual int _shouldPrintElement(KivDOMElement &element, long nodeID);
  virtual void _printElement(KivDOMElement &element, long nodeID);
  virtual int _shouldPrintText(KivDOMText &text, KivString &value);
  virtual void _printText(KivDOMText &text, KivString &value);
  virtual int _shouldPrintAttribute(KivDOMElement &element, KivDOMAttribute &attribute,
                                    KivString &name, KivString &value);
  virtual void _printAttribute(KivDOMElement &element, KivDOMAttribute &attribute, KivString &name,
                               KivString &value);
  virtual int _transformNode(KivDOMElement &element, long nodeID);
  virtual void _doPrintElement(KivDOMElement &element, long nodeID);
  void printNamespaceDecl(KivDOMElement &element, KivDOMNode &node);

 private:
  struct Binding {
    KivString prefix;
    KivString uri;
    int32_t depth;
  };

  // Asks node at phase; its answer.
  int _ask(KivDOMNode &node, long phase);
  // Writes text as a piece of the given kind.
  void _piece(KivString const &text, PieceMode mode);
  void _piece(char const *text, PieceMode mode = kivPieceRaw);
  void _put(unsigned char byte) {
    if (_gathered == sizeof(_buffer)) _flush();
    _buffer[_gathered++] = byte;
  }
  void _flush();
  // Records that something was left out (logged once per call).
  void _leaveOut(char const *what, KivString const &name);
  // Whether name may be written for element (prefix rules included; bound:
  // the node binds its own prefix).
  bool _nameWritable(KivString const &name, KivDOMElement &element, bool isElement,
                     bool bound = false);
  // The same for a name known to be well-formed, colon at its colon (-1).
  bool _prefixWritable(KivString const &name, int32_t colon, KivDOMElement &element, bool isElement,
                       bool bound);
  void _printChildren(KivDOMNode &parent, bool document);
  // Out of the recursion's frames (a tree 256 elements deep is written on a
  // thread of 256 KiB): every kind but the element, and a start tag's steps.
  [[gnu::noinline]] void _printOther(KivDOMNode &node, long type);
  [[gnu::noinline]] void _printStartTag(KivDOMElement &element, KivString const &name, bool hooked);
  // A step of an element: asked when hooked, else only its phase recorded.
  int _step(KivDOMElement &element, bool hooked, long phase);

  // Element names by tag: the dictionary's name and whether it is a
  // well-formed name (colon at its colon), kept for the writer's life.
  struct NameSlot {
    long tag;
    KivString name;
    int32_t colon;
    bool wellFormed;
  };
  enum { kivNameSlots = 64 };
  NameSlot &_elementName(long tag);

  KivIOStream _stream;
  KivDOMWriterSink *_sink;
  Binding *_bindings;
  int32_t _bindingCount;
  int32_t _bindingCapacity;
  int32_t _phase;
  int32_t _nsDepth;
  int32_t _content;
  int32_t _calls;       // serializeAsXML calls in progress
  KivDOMWriter *_self;  // a handle on this writer during the outermost call
  KivRObject *_top;     // the node of the outermost call, while it runs
  bool _leftOut;
  bool _logForm;
  size_t _gathered;
  unsigned char _buffer[4096];
  KivString _dt;
  KivString _xs;
  NameSlot _names[kivNameSlots];
};

// Writes node with a new writer into sink; answers what serializeAsXML
// answers.
KIV_INTERNAL int kivDOMWriterWrite(KivDOMNode &node, KivDOMWriterSink &sink);
// The text of node as the writer writes it, one unit per byte (empty on
// failure).
KIV_INTERNAL KivString kivDOMWriterText(KivDOMNode &node);
// The same in the log form (credentials without their content): every
// path that puts element XML into a log line uses it.
KIV_INTERNAL KivString kivDOMWriterLogText(KivDOMNode &node);
// Registers the writer's prototype with the factory (start-up, with the node
// classes).
KIV_INTERNAL void kivDOMWriterRegister();

#endif
