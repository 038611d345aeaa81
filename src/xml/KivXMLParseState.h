// KivXMLParseState: what one run of the XML parser builds with, and the
// steps that Expat's events take on the tree.
//
// Expat reports names with the separator 0x01 (no name or URI holds it) and
// triplets: "local" for no namespace, "URI\x01local" for the default one,
// "URI\x01local\x01prefix" for a prefix. The builder keeps a counted stack
// of the open nodes (the document at the bottom), the namespace
// declarations in scope (each with the depth of its element, among all the
// open elements, skipped ones too), and the pending run of text: 1,024
// bytes in place, longer runs spilled into a growable buffer.
//
// A run belongs to one thread; the parser holds the state by value, and the
// state keeps the last document, object and text until the next reset.
#ifndef KIV_XML_KIVXMLPARSESTATE_H
#define KIV_XML_KIVXMLPARSESTATE_H

#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivString.h>
#include <KivXMLParser.h>

#include <cstddef>
#include <cstdint>

#include "xml/KivXMLParserRun.h"
#include "xml/KivXMLParserStack.h"

class KivRDOMDocument;
class KivRDOMElement;
class KivRDOMParentNode;
class KivXMLParserEventHandler;

class KivXMLParseState {
 public:
  // Bytes of text collected in place before a run spills.
  static constexpr size_t kivTextSize = 1024;
  // The parser's flag that builds plain elements only.
  static constexpr uint32_t kivFlagStandardDOM = 1;

  KivXMLParseState();
  ~KivXMLParseState();
  KivXMLParseState(KivXMLParseState const &) = delete;
  KivXMLParseState &operator=(KivXMLParseState const &) = delete;

  // Starts a run building into document (held from now on) for parser.
  // trusted lets "dt" name the library's local classes. False when the
  // state cannot hold a run (no text buffer, no memory for the filter).
  bool reset(KivXMLParser const &parser, uint32_t flags, int trusted, KivRDOMDocument *document,
             KivXMLParserEventHandler *handler, KivString const &filter);
  // Ends the run: the parser handle goes, the rest stays until the next
  // reset.
  void end();
  void setEventHandler(KivXMLParserEventHandler *handler) { _handler = handler; }
  // Why the builder wants Expat to stop (kivXMLStopNone to go on).
  KivXMLStop stop() const { return _stop; }
  // The Expat parser of the run (opaque here), for the callbacks that stop it.
  void setExpat(void *expat) { _expat = expat; }
  void *expat() const { return _expat; }

  // Expat's events. Names and values are NUL-terminated bytes.
  void onStartNamespace(char const *prefix, char const *uri);
  void onStartElement(char const *name, char const **attributes);
  void onEndElement();
  void onCharacterData(char const *bytes, int length);
  // A comment, processing instruction or notation: pending text becomes a
  // node.
  void onBoundary();
  void onEndCDATA();

 private:
  // A namespace declaration in scope: its URI and prefix as offsets into
  // the byte pool, the open-element depth of its element.
  struct Declaration {
    size_t uri;
    size_t uriLength;
    size_t prefix;
    size_t prefixLength;
    int32_t depth;
    int32_t isDefault;
  };

  // The string of an attribute name: one string per name while it stays in
  // the run's small cache (names repeat), else a new one.
  KivString _attributeName(char const *name);
  void _flushText();
  // The pending text as a string (shareSingle: a lone tab or line feed as
  // the run's shared strings); false when there is none or it cannot be
  // made (then the run stops for memory). Text is no longer pending.
  bool _takeText(KivString *out, bool shareSingle);
  // Offers the element to the handler, appends it unless taken, and opens
  // it as the current node.
  void _appendNode(KivRDOMElement *element, bool isRoot);
  void _addAttributes(KivRDOMElement *element, char const **attributes);
  void _addDeclarations(KivRDOMElement *element, size_t count);
  // The tag of n bytes at text (interned).
  long _tagOf(char const *text, size_t n);
  // The prefix of the oldest prefixed declaration in scope for the URI;
  // false when there is none.
  bool _prefixOf(char const *uri, size_t n, char const **prefix, size_t *prefixLength);
  bool _isDefaultURI(char const *uri, size_t n);
  bool _pathMatches() const;
  void _dropNodes();

  KivDOMDocument _document;
  KivRDOMParentNode *_current;
  KivXMLStack<KivRDOMParentNode *> _nodes;  // open nodes, one counted reference each
  KivDOMElement _currentObject;
  KivXMLParserEventHandler *_handler;
  KivXMLStack<char> _spill;
  bool _spillInUse;
  char *_text;
  bool _textPending;
  size_t _textLength;
  uint32_t _flags;
  int32_t _trusted;
  bool _filtering;
  KivXMLStack<unsigned short> _filter;
  KivXMLStack<char> _path;
  KivXMLStack<size_t> _pathMarks;
  KivRDOMParentNode *_filterRoot;
  bool _rootFound;
  bool _skipping;
  KivString _lineBreak;
  KivString _tab;
  KivXMLStack<Declaration> _declarations;
  KivXMLStack<char> _declarationBytes;
  size_t _newDeclarations;
  int32_t _depth;  // built elements open
  int32_t _open;   // all elements open, skipped ones too
  int32_t _maxDepth;
  KivXMLStop _stop;
  void *_expat;
  KivXMLStack<char> _scratch;
  KivXMLParser _parser;
  // The attribute-name cache: direct-mapped by a hash of the name.
  struct NameSlot {
    uint32_t length;  // 0: empty
    char bytes[28];
    KivString string;
  };
  static constexpr uint32_t kivNameSlots = 64;
  NameSlot _names[kivNameSlots];
};

#endif
