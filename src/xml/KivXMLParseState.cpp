// The builder: what each of Expat's events does to the tree.
#include "xml/KivXMLParseState.h"

#include <KivDOMCDATASection.h>
#include <KivProcess.h>
#include <KivXMLParserEventHandler.h>

#include <cstring>

#include "core/KivFactoryInternals.h"
#include "core/KivObjectInternals.h"
#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMCDATASection.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMElement.h"

namespace {

// XML 1.0 does not allow this character in a document, so it cannot be part of a URI or a name.
constexpr char kSeparator = '\x01';
// The namespace that the Namespaces in XML recommendation reserves for
// declarations.
constexpr char kXmlnsURI[] = "http://www.w3.org/2000/xmlns/";

// A name as Expat reports it, cut at the separators: 1 part (local), 2 (URI,
// local) or 3 (URI, local, prefix).
struct Name {
  int parts;
  char const *uri;
  size_t uriLength;
  char const *local;
  size_t localLength;
  char const *prefix;
  size_t prefixLength;
};

// The parts point into name and live only as long as it does; only the last part is
// NUL-terminated, so the others need their lengths. With | for the separator, "urn:a|item|p" gives
// uriLength 5, localLength 4 and prefixLength 1.
Name splitName(char const *name) {
  Name n{1, nullptr, 0, name, 0, nullptr, 0};
  char const *first = std::strchr(name, kSeparator);
  if (first == nullptr) {
    n.localLength = std::strlen(name);
    return n;
  }
  n.parts = 2;
  n.uri = name;
  n.uriLength = static_cast<size_t>(first - name);
  n.local = first + 1;
  char const *second = std::strchr(n.local, kSeparator);
  if (second == nullptr) {
    n.localLength = std::strlen(n.local);
    return n;
  }
  n.parts = 3;
  n.localLength = static_cast<size_t>(second - n.local);
  n.prefix = second + 1;
  n.prefixLength = std::strlen(n.prefix);
  return n;
}

KivString bytesString(char const *text, size_t n) {
  return KivString(text, 0, static_cast<long>(n));
}

// The object that a "dt" or "ElementId" value names: an element class that
// the factory lets XML name (local ones only in a trusted run), looked up
// without interning the value; else an empty handle.
KivDOMElement typedObject(char const *className, int trusted) {
  return KivDOMElement(kivFactoryObjectForXmlType(KivString(className), 0, trusted));
}

}  // namespace

KivXMLParseState::KivXMLParseState()
    : _current(nullptr),
      _handler(nullptr),
      _spillInUse(false),
      _text(static_cast<char *>(kivAlloc(kivTextSize))),
      _textPending(false),
      _textLength(0),
      _flags(0),
      _trusted(0),
      _filtering(false),
      _filterRoot(nullptr),
      _rootFound(false),
      _skipping(false),
      _newDeclarations(0),
      _depth(0),
      _open(0),
      _maxDepth(kivXMLDefaultLimits.maxDepth),
      _stop(kivXMLStopNone),
      _expat(nullptr) {}

KivXMLParseState::~KivXMLParseState() {
  _dropNodes();
  kivFree(_text);
}

// Each entry of _nodes owns one reference, given back here from the innermost element out to the
// document. _current owns none, so it must not outlive the stack.
void KivXMLParseState::_dropNodes() {
  for (size_t i = _nodes.size(); i > 0; --i) _nodes[i - 1]->release();
  _nodes.truncate(0);
  _current = nullptr;
}

// Makes the state ready for another parse, whatever the last one left behind. False means that the
// text buffer or the document is missing or that memory ran out; no events should be fed in then.
bool KivXMLParseState::reset(KivXMLParser const &parser, uint32_t flags, int trusted,
                             KivRDOMDocument *document, KivXMLParserEventHandler *handler,
                             KivString const &filter) {
  _dropNodes();
  _document = kivDOMHandle<KivDOMDocument>(document);
  _currentObject = KivDOMElement();
  _handler = handler;
  _spill.release();
  _spillInUse = false;
  _textPending = false;
  _textLength = 0;
  _flags = flags;
  _trusted = trusted;
  _filter.release();
  _path.release();
  _pathMarks.release();
  _filterRoot = nullptr;
  _rootFound = false;
  _skipping = false;
  _lineBreak = KivString("\r\n");
  _tab = KivString("\t");
  _declarations.release();
  _declarationBytes.release();
  _newDeclarations = 0;
  _depth = 0;
  _open = 0;
  _maxDepth = kivXMLLimits().maxDepth;
  _stop = kivXMLStopNone;
  for (NameSlot &slot : _names) {
    slot.length = 0;
    slot.string = KivString();
  }
  _parser = parser;
  if (_text == nullptr || document == nullptr) return false;
  // The document becomes the bottom entry of _nodes with a reference of its own, like the elements
  // above it. onEndElement never pops it.
  document->addRef();
  if (!_nodes.push(document)) {
    document->release();
    return false;
  }
  _current = document;
  long const length = filter.length();
  _filtering = length > 0;
  if (_filtering) {
    unsigned short *units =
        static_cast<unsigned short *>(kivAlloc(length * sizeof(unsigned short)));
    if (units == nullptr) return false;
    filter.getChars(0, length, units, 0);
    bool const kept = _filter.append(units, static_cast<size_t>(length));
    kivFree(units);
    if (!kept) return false;
  }
  return true;
}

void KivXMLParseState::end() { _parser = KivXMLParser(); }

// Copies the text because KivNameToTag needs a terminated name and a part of a split name may not
// be one. Returns 0 for empty text and also when memory runs out; only _stop tells the two apart.
long KivXMLParseState::_tagOf(char const *text, size_t n) {
  if (n == 0) return 0;
  _scratch.truncate(0);
  char const nul = 0;
  if (!_scratch.append(text, n) || !_scratch.push(nul)) {
    _stop = kivXMLStopMemory;
    return 0;
  }
  return KivNameToTag(_scratch.data());
}

// Searches from the oldest declaration in scope, so the outermost prefix bound to the URI wins.
// The result points into _declarationBytes and holds until that buffer changes; when nothing
// matches, the outputs keep the caller's values.
bool KivXMLParseState::_prefixOf(char const *uri, size_t n, char const **prefix,
                                 size_t *prefixLength) {
  for (size_t i = 0; i < _declarations.size(); ++i) {
    Declaration const &d = _declarations[i];
    if (d.isDefault || d.uriLength != n) continue;
    if (std::memcmp(_declarationBytes.data() + d.uri, uri, n) != 0) continue;
    *prefix = _declarationBytes.data() + d.prefix;
    *prefixLength = d.prefixLength;
    return true;
  }
  return false;
}

bool KivXMLParseState::_isDefaultURI(char const *uri, size_t n) {
  for (size_t i = _declarations.size(); i > 0; --i) {
    Declaration const &d = _declarations[i - 1];
    if (!d.isDefault) continue;
    // The innermost default declaration alone decides, as it hides the outer ones. An empty URI,
    // as in xmlns="", cancels the default and so matches nothing.
    return d.uriLength != 0 && d.uriLength == n &&
           std::memcmp(_declarationBytes.data() + d.uri, uri, n) == 0;
  }
  return false;
}

bool KivXMLParseState::_pathMatches() const {
  if (_path.size() != _filter.size()) return false;
  for (size_t i = 0; i < _path.size(); ++i)
    if (_filter[i] != static_cast<unsigned char>(_path[i])) return false;
  return true;
}

void KivXMLParseState::onStartNamespace(char const *prefix, char const *uri) {
  if (_stop != kivXMLStopNone) return;
  if (uri == nullptr) uri = "";
  Declaration d;
  d.uri = _declarationBytes.size();
  d.uriLength = std::strlen(uri);
  d.prefix = d.uri + d.uriLength;
  d.prefixLength = prefix != nullptr ? std::strlen(prefix) : 0;
  // Expat reports an element's declarations before its start, when _open does not count the
  // element yet; hence the 1. onEndElement compares this depth to drop them again.
  d.depth = _open + 1;
  d.isDefault = prefix == nullptr;
  if (!_declarationBytes.append(uri, d.uriLength) ||
      !_declarationBytes.append(prefix, d.prefixLength) || !_declarations.push(d)) {
    _stop = kivXMLStopMemory;
    return;
  }
  ++_newDeclarations;
}

void KivXMLParseState::onStartElement(char const *name, char const **attributes) {
  if (_stop != kivXMLStopNone) return;
  // Skipped elements count too, since _open follows the document and not the tree. With a limit of
  // 3, a fourth nested element stops the parse.
  if (_open >= _maxDepth) {
    _stop = kivXMLStopDepth;
    return;
  }
  ++_open;
  // Taken over and zeroed before the return for skipped elements, so that their declarations are
  // not credited to a later element. The records themselves stay in scope for the elements inside.
  size_t const declarations = _newDeclarations;
  _newDeclarations = 0;
  if (_textPending) _flushText();
  Name const n = splitName(name);

  bool isRoot = false;
  if (_filtering && !_rootFound) {
    // The path names a namespaced element "URI:local".
    char const dot = '.', colon = ':';
    // The mark is the path length before this element: inside "a", element b pushes 1 and makes
    // "a.b", and its end cuts the path back to "a".
    bool ok = _pathMarks.push(_path.size()) && (_path.size() == 0 || _path.push(dot));
    if (n.parts > 1) ok = ok && _path.append(n.uri, n.uriLength) && _path.push(colon);
    ok = ok && _path.append(n.local, n.localLength);
    if (!ok) {
      _stop = kivXMLStopMemory;
      return;
    }
    isRoot = _pathMatches();
    _skipping = !isRoot;
  }
  if (_skipping) return;
  ++_depth;

  // The name as tags.
  long nodeID = 0, prefixID = 0, localID = 0, uriID = 0;
  if (n.parts == 1) {
    nodeID = KivNameToTag(name);
  } else if (n.parts == 2 || _isDefaultURI(n.uri, n.uriLength)) {
    nodeID = _tagOf(n.local, n.localLength);
  } else {
    char const *prefix = n.prefix;
    size_t prefixLength = n.prefixLength;
    // Puts one prefix in place of all those bound to the same URI: if p was declared before q for
    // it, q:item gets the tag of p:item. Without a match the reported prefix stays.
    _prefixOf(n.uri, n.uriLength, &prefix, &prefixLength);
    prefixID = _tagOf(prefix, prefixLength);
    localID = _tagOf(n.local, n.localLength);
    uriID = _tagOf(n.uri, n.uriLength);
    char const colon = ':';
    // _tagOf uses _scratch as well, so the joined name can be built only after the three calls
    // above.
    _scratch.truncate(0);
    if (_scratch.append(prefix, prefixLength) && _scratch.push(colon) &&
        _scratch.append(n.local, n.localLength) && _scratch.push('\0'))
      nodeID = KivNameToTag(_scratch.data());
    else
      _stop = kivXMLStopMemory;
  }
  if (_stop != kivXMLStopNone) return;

  // The object: the class that the last "dt" or "ElementId" names.
  KivDOMElement object;
  KivRDOMElement *element = nullptr;
  if (!(_flags & kivFlagStandardDOM)) {
    // The last of these attributes wins, even if it names no usable class: its empty handle
    // replaces an earlier object, and a plain KivRDOMElement is made below.
    for (char const **a = attributes; a[0] != nullptr; a += 2) {
      if (std::strcmp(a[0], "dt") != 0 && std::strcmp(a[0], "ElementId") != 0) continue;
      _currentObject = typedObject(a[1], _trusted);
      object = _currentObject;
    }
    element = kivDOMReal<KivRDOMElement>(object);
    if (element != nullptr) element->setNodeID(nodeID);
  }
  if (element == nullptr) {
    element = new KivRDOMElement(nodeID, KivDOMOwner{nullptr});
    if (element == nullptr) {
      _stop = kivXMLStopMemory;
      return;
    }
    object = KivDOMElement();
    KivObjectInternals::adoptFresh(object, element);
  }
  if (prefixID != 0) {
    element->setNodePrefix(prefixID);
    element->setNodeLocalID(localID);
    element->setNodeNamespaceURI(uriID);
  }
  _addAttributes(element, attributes);
  _addDeclarations(element, declarations);
  // Runs with the attributes and declarations in place, but before the handler or the parent sees
  // the element.
  element->_beginFromXML(_parser);
  _appendNode(element, isRoot);  // object holds the element until it is linked
}

// Shares one string among repeated attribute names through a small table with one slot per hash
// value. A name that falls on a taken slot replaces its content, and a name too long for a slot
// gets a new string each time.
KivString KivXMLParseState::_attributeName(char const *name) {
  uint32_t hash = 2166136261u;
  size_t n = 0;
  for (; name[n] != '\0'; ++n) hash = (hash ^ static_cast<unsigned char>(name[n])) * 16777619u;
  if (n >= sizeof _names[0].bytes) return KivString(name);
  NameSlot &slot = _names[hash % kivNameSlots];
  if (slot.length == n && std::memcmp(slot.bytes, name, n) == 0) return slot.string;
  KivString const made(name);
  // A string without an object behind it is not cached, so a later use of the name tries again.
  if (made.getRealObj() == nullptr) return made;
  std::memcpy(slot.bytes, name, n);
  slot.length = static_cast<uint32_t>(n);
  slot.string = made;
  return made;
}

void KivXMLParseState::_addAttributes(KivRDOMElement *element, char const **attributes) {
  for (char const **a = attributes; a[0] != nullptr; a += 2) {
    Name const n = splitName(a[0]);
    if (n.parts == 1 && std::strcmp(a[0], "xs") == 0) {
      // xs sets the element's service and is not kept as an attribute; an empty value sets
      // nothing.
      long const service = a[1][0] != '\0' ? KivNameToTag(a[1]) : 0;
      if (service != 0) element->setService(service);
      continue;
    }
    KivString const value(a[1]);
    if (n.parts == 1) {
      element->setAttribute(_attributeName(a[0]), value);
    } else if (n.parts == 2) {
      element->setAttributeNS(bytesString(n.uri, n.uriLength), bytesString(n.local, n.localLength),
                              value);
    } else {
      KivString const qualified = bytesString(n.prefix, n.prefixLength) + KivString(":") +
                                  bytesString(n.local, n.localLength);
      element->setAttributeNS(bytesString(n.uri, n.uriLength), qualified, value);
    }
  }
}

void KivXMLParseState::_addDeclarations(KivRDOMElement *element, size_t count) {
  if (count == 0) return;
  KivString const xmlns(kXmlnsURI);
  // The element's own declarations are the newest count records, because Expat reported them just
  // before its start. The walk therefore begins at the back and stops after count.
  for (size_t i = _declarations.size(); count > 0 && i > 0; --i, --count) {
    Declaration const &d = _declarations[i - 1];
    char const *bytes = _declarationBytes.data();
    KivString const name =
        d.isDefault ? KivString("xmlns")
                    : KivString("xmlns:") + bytesString(bytes + d.prefix, d.prefixLength);
    element->setAttributeNS(xmlns, name, bytesString(bytes + d.uri, d.uriLength));
  }
}

void KivXMLParseState::_appendNode(KivRDOMElement *element, bool isRoot) {
  int taken = 0;
  if (_handler != nullptr) {
    _currentObject = kivDOMHandle<KivDOMElement>(element);
    taken = _handler->handleElement(&_currentObject, _current);
  }
  // A nonzero answer from the handler keeps the element out of its parent. It is still pushed
  // below, so its content is built under it and its end pops the right node.
  if (taken == 0) _current->appendChild(static_cast<KivRDOMChildNode *>(element), nullptr);
  element->addRef();
  if (!_nodes.push(element)) {
    element->release();
    _stop = kivXMLStopMemory;
    return;
  }
  _current = element;
  if (isRoot) {
    _filterRoot = element;
    _rootFound = true;
  }
}

void KivXMLParseState::onEndElement() {
  if (_stop != kivXMLStopNone) return;
  bool rootEnding = false;
  if (_filtering && !_rootFound) {
    if (_pathMarks.size() != 0) {
      // Skipped elements put a mark on the path too, so this must happen whether or not _skipping
      // is set.
      _path.truncate(_pathMarks.top());
      _pathMarks.pop();
    }
  } else if (_rootFound && _current == _filterRoot) {
    rootEnding = true;
  }
  // Skipped elements were never pushed and have nothing to pop. Pending text goes in first, so
  // that the element is complete when _endFromXML runs.
  if (!_skipping && _nodes.size() > 1) {
    if (_textPending) _flushText();
    _current->_endFromXML(static_cast<long>(_flags), _parser);
    _nodes.top()->release();
    _nodes.pop();
    _current = _nodes.top();
    --_depth;
  }
  // The declarations of the ending element leave the scope, also while
  // skipping.
  while (_declarations.size() != 0 && _declarations.top().depth == _open) {
    // uri is the offset where the record's bytes begin, with the prefix right behind, so this cut
    // removes both. It is correct only because records go newest first.
    _declarationBytes.truncate(_declarations.top().uri);
    _declarations.pop();
  }
  --_open;
  // Set last, since the filter root itself must still be popped above. From here on the rest of
  // the document is skipped.
  if (rootEnding) _skipping = true;
}

// Gathers a run of text that Expat may deliver in pieces. While it fits, it stays in _text; then
// _spill takes the older bytes and _text the newest piece. If kivTextSize were 8, pieces of 5 and
// 6 bytes would leave 5 in _spill and 6 in _text.
void KivXMLParseState::onCharacterData(char const *bytes, int length) {
  if (_skipping || _stop != kivXMLStopNone) return;
  if (!_textPending) {
    _textPending = true;
    _spillInUse = false;
    _spill.truncate(0);
    _textLength = 0;
  }
  if (length <= 0) return;
  size_t const n = static_cast<size_t>(length);
  if (_textLength + n <= kivTextSize) {
    if (n == 1)
      _text[_textLength] = bytes[0];
    else
      std::memcpy(_text + _textLength, bytes, n);
    _textLength += n;
    return;
  }
  _spillInUse = true;
  // The buffered bytes must move before the new piece is stored, or the text would change its
  // order.
  if (!_spill.append(_text, _textLength)) {
    _stop = kivXMLStopMemory;
    return;
  }
  if (n <= kivTextSize) {
    std::memcpy(_text, bytes, n);
    _textLength = n;
  } else {
    // A piece larger than the buffer goes straight to _spill, and _text starts again empty.
    _textLength = 0;
    if (!_spill.append(bytes, n)) _stop = kivXMLStopMemory;
  }
}

// Ends the pending run and turns it into a string. False means either an empty run or, with _stop
// set, no memory. With shareSingle, a lone tab or line feed yields a string shared by the whole
// parse, and the line feed becomes CR LF.
bool KivXMLParseState::_takeText(KivString *out, bool shareSingle) {
  _textPending = false;
  KivRString *made = nullptr;
  if (_spillInUse) {
    _spillInUse = false;
    // _text holds the tail of the run and must join _spill before the string is made.
    if (!_spill.append(_text, _textLength)) {
      _stop = kivXMLStopMemory;
      return false;
    }
    made = KivRString::newString(reinterpret_cast<signed char *>(_spill.data()), 0,
                                 static_cast<long>(_spill.size()));
    _spill.truncate(0);
  } else if (_textLength == 0) {
    return false;
  } else if (shareSingle && _textLength == 1 && (_text[0] == '\t' || _text[0] == '\n')) {
    *out = _text[0] == '\t' ? _tab : _lineBreak;
    return true;
  } else {
    made = KivRString::newString(reinterpret_cast<signed char *>(_text), 0,
                                 static_cast<long>(_textLength));
  }
  if (made == nullptr) {
    _stop = kivXMLStopMemory;
    return false;
  }
  *out = kivStringWrap(made);
  return true;
}

void KivXMLParseState::_flushText() {
  if (_skipping) {
    _textPending = false;
    return;
  }
  KivString text;
  if (_takeText(&text, true)) _current->appendChild(text, nullptr);
}

void KivXMLParseState::onBoundary() {
  if (_stop == kivXMLStopNone && !_skipping && _textPending) _flushText();
}

void KivXMLParseState::onEndCDATA() {
  // A section without character data has no pending run and adds no node.
  if (_skipping || _stop != kivXMLStopNone || !_textPending) return;
  KivString data;
  // Sharing is off, so a section that holds one line feed keeps it instead of getting CR LF.
  if (!_takeText(&data, false)) return;
  KivRDOMCDATASection *section = new KivRDOMCDATASection(data, KivDOMOwner{nullptr});
  if (section == nullptr) {
    _stop = kivXMLStopMemory;
    return;
  }
  // Holds the new section until the parent has linked it.
  KivDOMCDATASection keep;
  KivObjectInternals::adoptFresh(keep, section);
  _current->appendChild(static_cast<KivRDOMChildNode *>(section), nullptr);
}
