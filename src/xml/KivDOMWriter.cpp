// The serialiser: KivDOMWriter's bridges and KivRDOMWriter's steps.
#include <KivByteArray.h>
#include <KivDOMAttribute.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivMemory.h>
#include <KivProcess.h>
#include <KivString.h>

#include <cstring>
#include <new>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMWriter.h"

// Writes a node tree as XML in UTF-8. Control runs from serializeAsXML through print to the steps
// for each kind of node; their text goes through _piece, which escapes and encodes it, into a
// buffer that _flush passes to a sink or a stream. Around most steps the writer sets a phase and
// asks the node: an answer of 0 lets the writer do its default, another answer means the node has
// dealt with it. Elements share a stack of namespace bindings, pushed and popped by depth. What
// cannot be written well-formed is left out and turns the answer to 0.
KIV_BRIDGE_DEFINE(KivDOMWriter)

namespace {

// The two URIs that the XML namespace rules reserve. Attributes that declare a prefix are checked
// against both: the prefix xml must have the first, and other prefixes may have neither.
char const kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";
char const kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";

// The units of a string, borrowed from a real string or copied from a
// caller's class (then owned is set and the caller frees them).
struct Units {
  // A null or empty string leaves these at null and 0, so loops bounded by length never read
  // through the pointer.
  unsigned short const *units = nullptr;
  int32_t length = 0;
  unsigned short *owned = nullptr;

  // A real string lends its own array, so a Units must not outlive the string it was made from.
  explicit Units(KivString const &s) {
    if (KivRString *r = kivStringUnwrap(s)) {
      units = r->units();
      length = r->size();
    } else if (s.getRealObj() != nullptr) {
      long n = s.length();
      // Held in owned even when the length is not positive, so that the destructor frees the array
      // in that case too.
      owned = s.toCharArray();
      if (owned != nullptr && n > 0) {
        units = owned;
        length = static_cast<int32_t>(n);
      }
    }
  }
  ~Units() {
    if (owned != nullptr) KivObject::free(owned);
  }
  // A copy would free the same owned array a second time.
  Units(Units const &) = delete;
  Units &operator=(Units const &) = delete;
};

// One character of units at i, which advances past it. Units 0x80-0xFF that
// form a well-formed UTF-8 sequence give its character; a lone unit of that
// range is the Latin-1 character of its value; a surrogate pair gives one
// character; any other unit is its own value (lone surrogates included).
uint32_t decodeChar(unsigned short const *u, int32_t n, int32_t &i) {
  uint32_t c = u[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  if (c <= 0xFF) {
    // Stays 0 for 0x80-0xC1 and 0xF5-0xFF, which cannot begin a UTF-8 sequence. least is the
    // smallest character that needs the length, used below to refuse overlong forms: E0 80 80
    // gives 0, which is under 0x800.
    int len = 0;
    uint32_t cp = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, least = 0x10000;
    }
    // A sequence cut off by the end of the string is not read past it; its first unit falls
    // through to Latin-1.
    if (len != 0 && i + len <= n) {
      bool ok = true;
      for (int k = 1; k < len && ok; ++k) {
        uint32_t b = u[i + k];
        // The mask covers all 16 bits because these are units, not bytes: 0x0180 would pass a test
        // with 0xC0 alone. Worked through, C3 A9 starts with cp 3 and ends with (3 << 6) | 0x29 =
        // 0xE9.
        ok = (b & 0xFFC0) == 0x80;
        cp = (cp << 6) | (b & 0x3F);
      }
      if (ok && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
        i += len;
        return cp;
      }
    }
    // Only one unit is consumed, so the units after a failed sequence are decoded on their own.
    ++i;
    return c;
  }
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
    // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
    i += 2;
    return cp;
  }
  ++i;
  return c;
}

// A character that XML 1.0 allows in a document.
bool xmlChar(uint32_t c) {
  // Leaves out most control characters, the surrogates, U+FFFE and U+FFFF. _piece writes U+FFFD in
  // their place.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0 (fifth edition) name characters, the colon aside.
bool nameStartChar(uint32_t c) {
  // The gaps are deliberate parts of the standard's table: 0xD7 and 0xF7, for instance, are the
  // multiplication and division signs. The colon is handled by qualifiedName.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(uint32_t c) {
  return nameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether units form an XML name with at most one colon, not at either end;
// colon is set to the colon's index, or -1.
bool qualifiedName(Units const &name, int32_t &colon) {
  // "a:b" passes with colon 1 and "ab" with -1; "", ":a", "a:" and "a:b:c" fail. The index counts
  // units, not characters, so it can be given to substring. After a failure colon has no use.
  colon = -1;
  int32_t n = name.length, i = 0;
  if (n == 0) return false;
  bool first = true;
  while (i < n) {
    int32_t at = i;
    uint32_t c = decodeChar(name.units, n, i);
    if (c == ':') {
      if (colon >= 0 || at == 0 || i == n) return false;
      colon = at;
      // The part after the colon must again begin with a start character, so "a:1" fails although
      // "a1" passes.
      first = true;
      continue;
    }
    if (first ? !nameStartChar(c) : !nameChar(c)) return false;
    first = false;
  }
  return true;
}

// Whether a printable ASCII character is written as itself in a piece of
// the mode, whatever comes before it.
bool plainChar(KivRDOMWriter::PieceMode mode, uint32_t c) {
  // A character is refused here when it needs a reference or when its output depends on its
  // neighbours; _piece then takes it through the full path. In CDATA, for example, ']' must be
  // counted and '>' must look at that count.
  switch (mode) {
    case KivRDOMWriter::kivPieceText:
      return c != '&' && c != '<' && c != '>';
    case KivRDOMWriter::kivPieceAttribute:
      return c != '&' && c != '<' && c != '>' && c != '"';
    case KivRDOMWriter::kivPieceCData:
      return c != ']' && c != '>';
    case KivRDOMWriter::kivPieceComment:
      return c != '-';
    case KivRDOMWriter::kivPieceData:
      return c != '?' && c != '>';
    default:
      return true;
  }
}

// Compares the half-open range from..to with an ASCII literal. The length is compared first, so
// the loop stays inside the range.
bool unitsEqual(Units const &u, int32_t from, int32_t to, char const *text) {
  size_t len = std::strlen(text);
  if (static_cast<size_t>(to - from) != len) return false;
  for (size_t k = 0; k < len; ++k)
    if (u.units[from + static_cast<int32_t>(k)] != static_cast<unsigned char>(text[k]))
      return false;
  return true;
}

// The null test comes first, so length is not asked of a null handle.
bool present(KivString const &s) { return s.getRealObj() != nullptr && s.length() > 0; }

KivString str(char const *s) { return KivString(s); }

// The bytes of a growable block of the library's allocator.
class ByteSink : public KivDOMWriterSink {
 public:
  ~ByteSink() { kivFree(_data); }
  void put(unsigned char const *bytes, size_t count) override {
    // After one failed allocation later bytes are dropped as well. The block then holds only the
    // start of the output, so a user must look at _failed before using it.
    if (_failed || count == 0) return;
    if (_size + count > _capacity) {
      // Doubles from 256 until the bytes fit: with 200 bytes held and 400 to add, 600 are needed
      // and the capacity goes 256, 512, 1024.
      size_t capacity = _capacity != 0 ? _capacity : 256;
      while (capacity < _size + count) capacity *= 2;
      auto *grown = static_cast<unsigned char *>(kivAlloc(capacity));
      if (grown == nullptr) {
        _failed = true;
        return;
      }
      // The old block is copied before it is freed. With nothing held yet _data is null, and the
      // copy is skipped.
      if (_size != 0) std::memcpy(grown, _data, _size);
      kivFree(_data);
      _data = grown;
      _capacity = capacity;
    }
    std::memcpy(_data + _size, bytes, count);
    _size += count;
  }
  unsigned char *_data = nullptr;
  size_t _size = 0;
  size_t _capacity = 0;
  bool _failed = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// The handle's statics.

void KivDOMWriter::normalizedWrite(KivIOStream &stream, KivString const &text) {
  if (stream.getRealObj() == nullptr || !present(text)) return;
  auto *writer = new KivRDOMWriter();
  if (writer == nullptr) return;
  KivDOMWriter handle(static_cast<KivBridgeToObject *>(writer));
  KivDOMNode none;
  // Called for its stream argument, which becomes the writer's output. The text is then gathered,
  // and the second call without a node is there for its flush: the destructor does not flush, so
  // bytes still gathered would be lost.
  handle.serializeAsXML(none, stream);
  handle.normalizedWrite(text);
  handle.serializeAsXML(none);
}

// The view is simply a new bridge on the document; nothing is compiled. It belongs to the caller,
// who gives it back through freeView.
void *KivDOMWriter::compileView(KivDOMDocument &document) { return document.newBridge(); }

void KivDOMWriter::freeView(void *view) {
  if (view != nullptr) static_cast<KivObject *>(view)->freeBridge();
}

// ---------------------------------------------------------------------------
// Life.

KivRDOMWriter::KivRDOMWriter()
    : _sink(nullptr),
      _bindings(nullptr),
      _bindingCount(0),
      _bindingCapacity(0),
      _phase(0),
      _nsDepth(0),
      _content(0),
      _calls(0),
      _self(nullptr),
      _top(nullptr),
      _leftOut(false),
      _logForm(false),
      _gathered(0),
      _dt("dt"),
      _xs("xs") {
  for (NameSlot &slot : _names) slot.tag = 0;
}

// The bindings were constructed by placement into raw memory, so each is destroyed by hand before
// the block goes.
KivRDOMWriter::~KivRDOMWriter() {
  for (int32_t i = 0; i < _bindingCount; ++i) _bindings[i].~Binding();
  kivFree(_bindings);
}

KivObject KivRDOMWriter::createAnother() {
  return KivObject(static_cast<KivBridgeToObject *>(new KivRDOMWriter()));
}

// Flushes first, so that bytes gathered so far go to the output that was current when they were
// written. Null returns the writer to its stream.
void KivRDOMWriter::_setSink(KivDOMWriterSink *sink) {
  _flush();
  _sink = sink;
}

// ---------------------------------------------------------------------------
// Output.

void KivRDOMWriter::_flush() {
  if (_gathered == 0) return;
  size_t n = _gathered;
  // Reset before the output is called, so that a flush made from inside that call does not send
  // the same bytes again. A sink takes precedence over the stream; with neither, the bytes are
  // dropped.
  _gathered = 0;
  if (_sink != nullptr) {
    _sink->put(_buffer, n);
    return;
  }
  if (_stream.getRealObj() != nullptr)
    _stream.write(reinterpret_cast<signed char *>(_buffer), 0, static_cast<long>(n));
}

// Raw literals go out byte by byte, with no decoding or check. In the other modes they take the
// same path as strings.
void KivRDOMWriter::_piece(char const *s, PieceMode mode) {
  if (mode == kivPieceRaw) {
    for (; *s != 0; ++s) _put(static_cast<unsigned char>(*s));
  } else {
    _piece(KivString(s), mode);
  }
}

// Decodes one character at a time, replaces what XML does not allow, applies the mode's escapes
// and writes UTF-8. Raw mode drops only the escapes: decoding and replacement still happen.
void KivRDOMWriter::_piece(KivString const &s, PieceMode mode) {
  Units u(s);
  uint32_t previous = 0;  // the last character written of this piece
  int brackets = 0;       // ']' written just before, in a CDATA section
  for (int32_t i = 0; i < u.length;) {
    uint32_t c = u.units[i];
    if (c >= 0x20 && c < 0x7F && plainChar(mode, c)) {  // the common case
      _put(static_cast<unsigned char>(c));
      previous = c;
      brackets = 0;
      ++i;
      continue;
    }
    c = decodeChar(u.units, u.length, i);
    // Also catches lone surrogates, which decodeChar passes on, so the encoder below never gets
    // one.
    if (!xmlChar(c)) c = 0xFFFD;
    char const *reference = nullptr;
    switch (mode) {
      case kivPieceAttribute:
        // Tab, line feed and carriage return are written as references because a parser turns the
        // literal characters in an attribute value into spaces.
        if (c == '"')
          reference = "&quot;";
        else if (c == 0x9)
          reference = "&#9;";
        else if (c == 0xA)
          reference = "&#10;";
        else if (c == 0xD)
          reference = "&#13;";
        // Attributes need the three references of text as well. None of those characters is among
        // the ones tested above, so no reference is overwritten.
        [[fallthrough]];
      case kivPieceText:
        if (c == '&')
          reference = "&amp;";
        else if (c == '<')
          reference = "&lt;";
        else if (c == '>')
          reference = "&gt;";
        break;
      case kivPieceCData:
        // Ends the section between the brackets and the '>' and opens another. "a]]>b" comes out
        // as "a]]", then "]]><![CDATA[", then ">b", which a parser reads back as the same
        // characters in two sections.
        if (c == '>' && brackets >= 2) _piece("]]><![CDATA[");
        brackets = c == ']' ? brackets + 1 : 0;
        break;
      case kivPieceComment:
        // A comment may not contain two hyphens in a row: "a--b" becomes "a- -b".
        if (c == '-' && previous == '-') _put(' ');
        break;
      case kivPieceData:
        // "?>" would end the instruction early, so it becomes "? >".
        if (c == '>' && previous == '?') _put(' ');
        break;
      case kivPieceRaw:
        break;
    }
    previous = c;
    if (reference != nullptr) {
      _piece(reference);
    } else if (c < 0x80) {
      _put(static_cast<unsigned char>(c));
    } else if (c < 0x800) {
      _put(static_cast<unsigned char>(0xC0 | (c >> 6)));
      _put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC, for example, gives E2 82 AC: 0x2 from the top bits, then 0x02 and 0x2C, each under
      // a continuation mark.
      _put(static_cast<unsigned char>(0xE0 | (c >> 12)));
      _put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
      _put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else {
      _put(static_cast<unsigned char>(0xF0 | (c >> 18)));
      _put(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
      _put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
      _put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
  }
  // A hyphen at the end would join the closing mark to make "--->", which XML forbids.
  if (mode == kivPieceComment && previous == '-') _put(' ');
}

// Logs only the first omission of a serializeAsXML call, but sets the flag for each; the flag is
// what makes that call answer 0.
void KivRDOMWriter::_leaveOut(char const *what, KivString const &name) {
  if (!_leftOut) {
    KivByteArray bytes = (KivString("The XML writer left out ") + KivString(what) +
                          KivString(" \"") + name + KivString("\", which would not be well-formed"))
                             .getBytes();
    // Points into bytes, which must therefore live until the line is logged. A null pointer falls
    // back to the fixed text.
    char const *line = static_cast<char *>(bytes);
    kivLogLine(KIV_LOG_WARNING, line != nullptr ? line : "The XML writer left a node out");
  }
  _leftOut = true;
}

// Sets the phase, which the node can read through getState, then hands the writer to the node.
// During a serializeAsXML call the one handle in _self serves for every question; outside one, a
// handle is made for this question alone.
int KivRDOMWriter::_ask(KivDOMNode &node, long phase) {
  _phase = static_cast<int32_t>(phase);
  KivDOMWriter own;
  if (_self == nullptr) own = kivDOMHandle<KivDOMWriter>(this);
  KivDOMWriter &self = _self != nullptr ? *_self : own;
  if (KivRObject *real = node.getRealKivObj()) {
    // When the real object has an outer object, that one is asked instead of the handle passed in.
    if (KivObject *outer = real->getRealOuterObj()) {
      KivDOMNode asked(*outer);
      return asked.serializeAsXML(self);
    }
  }
  return node.serializeAsXML(self);
}

// ---------------------------------------------------------------------------
// Public operations.

int KivRDOMWriter::serializeAsXML(KivDOMNode &node, KivIOStream &stream) {
  // What is gathered belongs to the earlier stream, so it must go out before _stream changes. The
  // new stream stays set for later calls without a stream argument.
  _flush();
  _stream = stream;
  return serializeAsXML(node);
}

int KivRDOMWriter::serializeAsXML(KivDOMNode &node) {
  // A node may call this again while it is being asked. The flag is put aside so that the inner
  // call reports only its own omissions, then joined again below so that the outer call still
  // fails for them.
  bool outerLeftOut = _leftOut;
  // Only the outermost call watches the thread's error state. It fails if the state was OK before
  // and is not afterwards; an error that was already there does not count.
  int errorsBefore = _calls == 0 ? kivThreadErrorOK() : 0;
  _leftOut = false;
  // One handle on this writer for the nodes asked during the outermost call.
  KivDOMWriter self;
  if (_calls == 0) {
    self = kivDOMHandle<KivDOMWriter>(this);
    // Points at a local of the outermost call, so it must be cleared before that call returns.
    // Inner calls reuse it.
    _self = &self;
    _top = node.getRealKivObj();
  }
  ++_calls;
  print(node);
  _flush();
  if (--_calls == 0) {
    _self = nullptr;
    _top = nullptr;
  }
  bool failed = _leftOut || (errorsBefore == 1 && kivThreadErrorOK() == 0);
  _leftOut = _leftOut || outerLeftOut;
  if (_calls == 0) _leftOut = false;
  return failed ? 0 : 1;
}

// Copies the bytes unchanged, without escapes or a check of the encoding. Null, a negative offset
// or a length of 0 or less writes nothing.
void KivRDOMWriter::write(signed char *bytes, long offset, long length) {
  if (bytes == nullptr || length <= 0 || offset < 0) return;
  auto *from = reinterpret_cast<unsigned char const *>(bytes) + offset;
  for (long i = 0; i < length; ++i) _put(from[i]);
}

void KivRDOMWriter::write(KivString const &text) { _piece(text, kivPieceRaw); }

long KivRDOMWriter::into(KivIOStream &source, long count, int encode) {
  // The source's content goes straight to the stream, so the text gathered before it has to go
  // first to keep the order.
  _flush();
  if (_sink != nullptr) {
    // A sink takes the writer's own text only.
    _leaveOut("a stream's content (the output is no stream)", KivString(""));
    return 0;
  }
  return _stream.into(source, count, encode);
}

long KivRDOMWriter::getState() { return _phase; }

// Closes the start tag that _printStartTag leaves open. A node that writes its own content calls
// this too, and the value kept in _content decides whether an end tag follows.
void KivRDOMWriter::notifyElementBegin(int hasContent) {
  _piece(hasContent != 0 ? ">" : "/>");
  _content = hasContent;
}

// Writes nothing: it only corrects what was recorded about the content.
void KivRDOMWriter::notifyElementEnd(int hasContent) { _content = hasContent; }

void KivRDOMWriter::normalizedWrite(KivString const &text) { _piece(text, kivPieceText); }

void KivRDOMWriter::setView(void *) {}

void KivRDOMWriter::setView(KivString const &, KivString const &, long) {}

// ---------------------------------------------------------------------------
// Steps.

int KivRDOMWriter::print(KivDOMNode &node) {
  // Elements recurse: their frame stays small, the other kinds are written
  // out of line.
  long const type = node.getNodeType();
  if (type == 7) {
    KivDOMElement element(node);
    long nodeID = element.getNodeID();
    // Comes before the start tag, so that the declarations made there get this element's depth.
    // The matching pop removes them after the content, even when the element was left out.
    nsStackPush();
    if (_shouldPrintElement(element, nodeID) != 0) _printElement(element, nodeID);
    nsStackPop();
  } else {
    _printOther(node, type);
  }
  return 1;
}

void KivRDOMWriter::_printOther(KivDOMNode &node, long type) {
  switch (type) {
    case 5: {  // document
      KivDOMNode root = node.getFirstChild(7);
      bool declared = false;
      // If the document answers other than 0, declared stays false and the writer adds neither
      // declaration nor content. The end phase is asked in both cases.
      if (_ask(node, kivPhaseDocumentBegin) == 0) {
        // A document without a root element is no document: nothing at all.
        if (root.getRealObj() != nullptr) {
          _piece("<?xml version=\"1.0\"?>");
          declared = true;
        } else if (node.hasChildNodes()) {
          _leaveOut("the content of a document without a root element", KivString(""));
        }
      }
      if (declared && _ask(node, kivPhaseDocumentContent) == 0) {
        _printChildren(node, true);
        _ask(node, kivPhaseDocumentAfter);
      }
      _ask(node, kivPhaseDocumentEnd);
      break;
    }
    case 2:  // CDATA section
      if (_ask(node, kivPhaseCData) == 0) {
        _piece("<![CDATA[");
        _piece(node.getNodeValue(), kivPieceCData);
        _piece("]]>");
      }
      _ask(node, kivPhaseCDataAfter);
      break;
    case 3:  // comment
      if (_ask(node, kivPhaseComment) == 0) {
        _piece("<!--");
        _piece(node.getNodeValue(), kivPieceComment);
        _piece("-->");
      }
      _ask(node, kivPhaseCommentAfter);
      break;
    case 11:  // processing instruction
      if (_ask(node, kivPhaseInstruction) == 0) {
        KivString target = node.getNodeName();
        Units u(target);
        int32_t colon;
        // An instruction's target may not have a colon or be "xml" in any mix of cases. Setting
        // bit 0x20 folds ASCII case: 'X' is 0x58 and becomes 0x78, 'x'.
        if (!qualifiedName(u, colon) || colon >= 0 ||
            (u.length == 3 && (u.units[0] | 0x20) == 'x' && (u.units[1] | 0x20) == 'm' &&
             (u.units[2] | 0x20) == 'l')) {
          _leaveOut("the processing instruction", target);
        } else {
          _piece("<?");
          _piece(target, kivPieceRaw);
          KivString data = node.getNodeValue();
          if (present(data)) {
            _put(' ');
            _piece(data, kivPieceData);
          }
          _piece("?>");
        }
      }
      _ask(node, kivPhaseInstructionAfter);
      break;
    case 12: {  // text
      KivDOMText textNode(node);
      KivString value = node.getNodeValue();
      if (_shouldPrintText(textNode, value) != 0) _printText(textNode, value);
      break;
    }
    default:  // nothing for the other kinds
      break;
  }
}

void KivRDOMWriter::_printChildren(KivDOMNode &parent, bool document) {
  bool rooted = false;
  for (KivDOMNode child = parent.getFirstChild(); child.getRealObj() != nullptr;
       child = child.getNextSibling()) {
    // At the top level XML allows one element and no character data. Later elements and every text
    // or CDATA node, white space included, are left out, while comments and instructions pass.
    if (document) {
      long type = child.getNodeType();
      if (type == 7) {
        if (rooted) {
          _leaveOut("a second root element", child.getNodeName());
          continue;
        }
        rooted = true;
      } else if (type == 12 || type == 2) {
        _leaveOut("text outside the root element", child.getNodeValue());
        continue;
      }
    }
    print(child);
  }
}

// An answer of 0 would skip the element with all its content, as print then does not go on to
// _printElement.
int KivRDOMWriter::_shouldPrintElement(KivDOMElement &, long) { return 1; }

void KivRDOMWriter::_printElement(KivDOMElement &element, long) {
  // Any answer but 0 from _transformNode counts as the element having been written, and the
  // default form is skipped.
  if (_transformNode(element, element.getNodeID()) == 0)
    _doPrintElement(element, element.getNodeID());
}

int KivRDOMWriter::_shouldPrintText(KivDOMText &, KivString &) { return 1; }

void KivRDOMWriter::_printText(KivDOMText &node, KivString &value) {
  if (_ask(node, kivPhaseText) == 0) normalizedWrite(value);
  _ask(node, kivPhaseTextAfter);
}

int KivRDOMWriter::_shouldPrintAttribute(KivDOMElement &, KivDOMAttribute &, KivString &,
                                         KivString &) {
  return 1;
}

int KivRDOMWriter::_transformNode(KivDOMElement &, long) { return 0; }

// Checks the spelling first, then whether the prefix has a binding. bound is the caller's word
// that a declaration will follow.
bool KivRDOMWriter::_nameWritable(KivString const &name, KivDOMElement &element, bool isElement,
                                  bool bound) {
  Units u(name);
  int32_t colon;
  if (!qualifiedName(u, colon)) return false;
  return _prefixWritable(name, colon, element, isElement, bound);
}

// Accepts a prefix that is bound already or will be within this start tag. The element's own
// attributes are consulted because its name is written before they are registered, and its own
// prefix and URI because _printStartTag declares them after the name. xml needs no declaration,
// and xmlns may only begin an attribute's name.
bool KivRDOMWriter::_prefixWritable(KivString const &name, int32_t colon, KivDOMElement &element,
                                    bool isElement, bool bound) {
  if (colon < 0) return true;
  Units u(name);
  if (unitsEqual(u, 0, colon, "xml")) return true;
  if (unitsEqual(u, 0, colon, "xmlns"))
    return !isElement && !unitsEqual(u, colon + 1, u.length, "xmlns");
  if (bound) return true;
  KivString prefix = name.substring(0, colon);
  if (present(lookupNS(prefix))) return true;
  if (present(element.getAttribute(KivString("xmlns:") + prefix))) return true;
  long prefixID = element.getPrefixID(), uriID = element.getNamespaceURIID();
  return isElement && prefixID != 0 && uriID != 0 &&
         KivProcess::tagToName(prefixID).equals(prefix) != 0 &&
         present(KivProcess::tagToName(uriID));
}

// A small cache with one place per remainder of the tag; a tag that falls on a used place replaces
// it. The unsigned cast keeps the index from being negative. The reference holds good only until
// another name is looked up.
KivRDOMWriter::NameSlot &KivRDOMWriter::_elementName(long tag) {
  NameSlot &slot = _names[static_cast<uint32_t>(tag) % kivNameSlots];
  if (slot.tag != tag || slot.name.getRealObj() == nullptr) {
    slot.tag = tag;
    slot.name = KivProcess::tagToName(tag);
    Units u(slot.name);
    // Spelling depends on the name alone, so the result can be kept. Whether the prefix is bound
    // depends on the place in the tree and is checked each time.
    slot.wellFormed = qualifiedName(u, slot.colon);
  }
  return slot;
}

void KivRDOMWriter::_doPrintElement(KivDOMElement &element, long nodeID) {
  // An element without a name (a factory-made object) takes its class's.
  NameSlot &slot = _elementName(nodeID != 0 ? nodeID : element.getClassID());
  // Copied out of the slot, because the children's names may replace it before the end tag is
  // written.
  KivString name = slot.name;
  if (!slot.wellFormed || !_prefixWritable(name, slot.colon, element, true, false)) {
    _leaveOut("the element", name);
    return;
  }
  // In log form a credential is reduced to its name and type. This comes before the node is asked
  // anything and before attributes and children, so none of them reach the output.
  if (_logForm && (element.getClassID() == kivClassCredential ||
                   element.getAttribute(_dt).equals(KivString("Credential")) != 0)) {
    _put('<');
    _piece(name, kivPieceRaw);
    _piece(" dt=\"Credential\"/>");
    return;
  }
  // One probe for the whole element: if the answer is 0, _step later answers 0 itself without
  // calling the node. The attribute phases are asked regardless.
  bool hooked = _ask(element, kivPhaseElementProbe) != 0;
  _printStartTag(element, name, hooked);
  // Cleared so that a node writing its own content is judged by what it reports during the content
  // step, not by a value left from an earlier element.
  _content = 0;
  bool content;
  if (_step(element, hooked, kivPhaseElementContent) == 0) {
    KivDOMNode child = element.getFirstChild();
    content = child.getRealObj() != nullptr;
    notifyElementBegin(content ? 1 : 0);
    for (; child.getRealObj() != nullptr; child = child.getNextSibling()) print(child);
  } else {
    content = _content == 1;
  }
  _step(element, hooked, kivPhaseElementAfter);
  // An element without content was already closed by "/>", so it gets no end tag and is not asked
  // for one.
  if (content && _step(element, hooked, kivPhaseElementEnd) == 0) {
    _piece("</");
    _piece(name, kivPieceRaw);
    _put('>');
  }
}

int KivRDOMWriter::_step(KivDOMElement &element, bool hooked, long phase) {
  if (hooked) return _ask(element, phase);
  // The phase is kept up to date even without a question, so getState still tells the current
  // step.
  _phase = static_cast<int32_t>(phase);
  return 0;
}

// Writes everything up to, but not including, the closing mark, since only the content step knows
// whether it is ">" or "/>".
void KivRDOMWriter::_printStartTag(KivDOMElement &element, KivString const &name, bool hooked) {
  if (_step(element, hooked, kivPhaseElementOpen) == 0) _put('<');
  if (_step(element, hooked, kivPhaseElementName) == 0) {
    _piece(name, kivPieceRaw);
    long prefixID = element.getPrefixID(), uriID = element.getNamespaceURIID();
    if (prefixID != 0 && uriID != 0) {
      KivString bound = lookupNS(KivProcess::tagToName(prefixID));
      // A declaration is due only when the prefix is unbound here or bound to another URI;
      // children under the same binding do not repeat it.
      if (!present(bound) || bound.equals(KivProcess::tagToName(uriID)) == 0) {
        if (_step(element, hooked, kivPhaseElementNamespace) == 0) printNamespaceDecl(element);
      }
    }
  }
  if (_step(element, hooked, kivPhaseElementAttributes) == 0) {
    bool const attributes = element.hasAttributes() != 0;
    if (attributes) {
      KivDOMNamedNodeMap map = element.getAttributes();
      long length = map.getLength();
      for (long i = 0; i < length; ++i) {
        KivDOMAttribute attribute(map.item(i));
        KivString attrName = attribute.getNodeName();
        KivString value = attribute.getValue();
        if (_shouldPrintAttribute(element, attribute, attrName, value) != 0)
          _printAttribute(element, attribute, attrName, value);
      }
    }
    KivString &dt = _dt, &xs = _xs;
    long classID = element.getClassID();
    // An element of a more specific class carries the class's name in dt, unless it has that
    // attribute already; a second one would not be well-formed. The null attribute tells
    // _printAttribute that no node stands behind it.
    if (classID != kivClassDomElement &&
        (!attributes || element.getAttribute(dt).getRealObj() == nullptr)) {
      KivDOMAttribute none;
      KivString value = KivProcess::tagToName(classID);
      if (_shouldPrintAttribute(element, none, dt, value) != 0)
        _printAttribute(element, none, dt, value);
    }
    // The same rule for xs, but written directly, so the element is not asked the attribute phases
    // for it.
    long service = element.getService();
    if (service != 0 && (!attributes || element.getAttribute(xs).getRealObj() == nullptr)) {
      KivDOMAttribute none;
      KivString value = KivProcess::tagToName(service);
      if (_shouldPrintAttribute(element, none, xs, value) != 0) {
        _piece(" xs=\"");
        _piece(value, kivPieceAttribute);
        _put('"');
      }
    }
  }
}

void KivRDOMWriter::_printAttribute(KivDOMElement &element, KivDOMAttribute &attribute,
                                    KivString &name, KivString &value) {
  if (_ask(element, kivPhaseAttribute) == 0) {
    // An attribute with its own prefix and URI is declared after it (step 10).
    bool ownBinding = attribute.getRealObj() != nullptr && present(attribute.getPrefix()) &&
                      present(attribute.getNamespaceURI());
    // An attribute with its own prefix and URI may use a prefix not yet bound, because the step
    // after it adds the declaration.
    if (ownBinding ? !_nameWritable(name, element, false, true)
                   : !_nameWritable(name, element, false)) {
      _leaveOut("the attribute", name);
      return;
    }
    Units u(name);
    // More than six units means that something follows "xmlns:"; that part is the prefix being
    // declared.
    if (u.length > 6 && unitsEqual(u, 0, 6, "xmlns:")) {
      // A declaration must bind a URI, and the reserved names only to
      // their own.
      bool xmlPrefix = unitsEqual(u, 6, u.length, "xml");
      bool reserved =
          value.equals(str(kXmlNamespace)) != 0 || value.equals(str(kXmlnsNamespace)) != 0;
      if (!present(value) || (xmlPrefix != (value.equals(str(kXmlNamespace)) != 0)) ||
          (!xmlPrefix && reserved)) {
        _leaveOut("the namespace declaration", name);
        return;
      }
      // Registered as it is written, so later attributes and the children find it: "xmlns:kv"
      // registers "kv".
      registerNS(name.substring(6), value);
    }
    _put(' ');
    _piece(name, kivPieceRaw);
    _piece("=\"");
    _piece(value, kivPieceAttribute);
    _put('"');
  }
  if (_ask(element, kivPhaseAttributeAfter) == 0 && attribute.getRealObj() != nullptr) {
    KivString prefix = attribute.getPrefix(), uri = attribute.getNamespaceURI();
    if (present(prefix) && present(uri)) {
      // Runs after the attribute is written. Order within a start tag does not matter to XML, so
      // the declaration may follow its use.
      KivString bound = lookupNS(prefix);
      if (!present(bound) || bound.equals(uri) == 0) printNamespaceDecl(element, attribute);
    }
  }
}

// ---------------------------------------------------------------------------
// Namespaces.

void KivRDOMWriter::printNamespaceDecl(KivDOMNode &node) {
  long type = node.getNodeType();
  if (type == 7) {
    KivDOMElement element(node);
    printNamespaceDecl(element, node);
  } else if (type == 1) {
    // An attribute is declared on the element that holds it, reached here as its parent.
    KivDOMElement element(node.getParentNode());
    printNamespaceDecl(element, node);
  }
}

void KivRDOMWriter::printNamespaceDecl(KivDOMElement &element, KivDOMNode &node) {
  KivString uri = node.getNamespaceURI(), prefix = node.getPrefix();
  // The node is itself a declaration: its local name is the prefix and its value the URI. It is
  // only registered, as its text is written as an attribute.
  if (prefix.equals(KivString("xmlns")) != 0 && uri.equals(str(kXmlnsNamespace)) != 0) {
    registerNS(node.getLocalName(), node.getNodeValue());
    return;
  }
  if (!present(prefix) || !present(uri)) return;
  // One declaration per prefix in a start tag.
  for (int32_t i = _bindingCount - 1; i >= 0 && _bindings[i].depth == _nsDepth; --i)
    if (_bindings[i].prefix.equals(prefix) != 0) return;
  // If the element carries the declaration as an attribute, the attribute loop writes it, and a
  // second copy here would be a duplicate. The binding is registered either way.
  if (element.getAttribute(KivString("xmlns:") + prefix).getRealObj() == nullptr) {
    _piece(" xmlns:");
    _piece(prefix, kivPieceRaw);
    _piece("=\"");
    _piece(uri, kivPieceAttribute);
    _put('"');
  }
  registerNS(prefix, uri);
}

void KivRDOMWriter::registerNS(KivString const &prefix, KivString const &uri) {
  if (_bindingCount == _bindingCapacity) {
    // Grows 16, 32, 64 and so on. Bindings hold string handles, so each is copy-constructed into
    // the new block and the old one destroyed, not moved as bytes. Without memory the old block
    // stays as it was and the binding is reported as left out.
    int32_t capacity = _bindingCapacity != 0 ? _bindingCapacity * 2 : 16;
    auto *grown = static_cast<Binding *>(kivAlloc(sizeof(Binding) * capacity));
    if (grown == nullptr) {
      _leaveOut("a namespace binding (no memory)", prefix);
      return;
    }
    for (int32_t i = 0; i < _bindingCount; ++i) {
      new (&grown[i]) Binding(_bindings[i]);
      _bindings[i].~Binding();
    }
    kivFree(_bindings);
    _bindings = grown;
    _bindingCapacity = capacity;
  }
  new (&_bindings[_bindingCount++]) Binding{prefix, uri, _nsDepth};
}

KivString KivRDOMWriter::lookupNS(KivString const &prefix) {
  // Searches from the newest, so an inner declaration hides an outer one: with p bound to A at
  // depth 1 and B at depth 3, B is found until depth 3 is popped. An unbound prefix gives a null
  // string.
  for (int32_t i = _bindingCount - 1; i >= 0; --i)
    if (_bindings[i].prefix.equals(prefix) != 0) return _bindings[i].uri;
  return KivString();
}

void KivRDOMWriter::nsStackPush() { ++_nsDepth; }

void KivRDOMWriter::nsStackPop() {
  // Bindings are added at the current depth, so those of the closing element are together at the
  // top. Ones registered at depth 0, outside any element, stay until the writer is destroyed.
  while (_bindingCount > 0 && _bindings[_bindingCount - 1].depth == _nsDepth)
    _bindings[--_bindingCount].~Binding();
  --_nsDepth;
}

// ---------------------------------------------------------------------------
// The library's own users.

namespace {

// Points a writer at the caller's sink for one call. The log form and the sink are both taken back
// before returning, because the sink may be a local of the caller.
int writeInto(KivDOMNode &node, KivDOMWriterSink &sink, bool logForm) {
  KivDOMWriter handle(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivRDOMWriter *writer = kivDOMReal<KivRDOMWriter>(handle);
  if (writer == nullptr) {
    // No prototype registered: a writer of our own.
    writer = new KivRDOMWriter();
    if (writer == nullptr) return 0;
    handle = KivDOMWriter(static_cast<KivBridgeToObject *>(writer));
  }
  writer->_setSink(&sink);
  writer->_setLogForm(logForm);
  int answer = handle.serializeAsXML(node);
  writer->_setLogForm(false);
  writer->_setSink(nullptr);
  return answer;
}

KivString textOf(KivDOMNode &node, bool logForm) {
  ByteSink sink;
  // The answer is not used: a text with parts left out is still returned, and only a sink that ran
  // out of memory gives a null string.
  writeInto(node, sink, logForm);
  if (sink._failed) return KivString();
  KivRString *s = KivRString::newString(reinterpret_cast<signed char *>(sink._data), 0,
                                        static_cast<long>(sink._size));
  return s != nullptr ? kivStringWrap(s) : KivString();
}

}  // namespace

// Answers 1 when everything was written and 0 when something was left out or the thread's error
// state changed from OK.
int kivDOMWriterWrite(KivDOMNode &node, KivDOMWriterSink &sink) {
  return writeInto(node, sink, false);
}

KivString kivDOMWriterText(KivDOMNode &node) { return textOf(node, false); }

// As kivDOMWriterText, but with credentials reduced to an empty tag.
KivString kivDOMWriterLogText(KivDOMNode &node) { return textOf(node, true); }

void kivDOMWriterRegister() {
  KivFactory::registerInternalClass(new KivDOMWriter(), new KivRDOMWriter());
}
