// KivRXMLParser: the real object of a parser: its flags, the handler it
// offers new elements, the trusted switch and the state of its runs.
#ifndef KIV_XML_KIVRXMLPARSER_H
#define KIV_XML_KIVRXMLPARSER_H

#include <KivDOMDocument.h>
#include <KivXMLParser.h>

#include <cstdint>

#include "xml/KivXMLParseState.h"
#include "xml/KivXMLParserRun.h"

class KivRDOMDocument;

class KivRXMLParser : public KivRObject {
  KIV_REAL_CLASS(KivXMLParser)

 public:
  // Flags 0, no handler, not trusted.
  KivRXMLParser();
  ~KivRXMLParser() override;

  KivObject createAnother() override;
  // 1 for the parser's class only.
  int isOfType(long classID) override;

  // The run over any byte source (buildObjects reads a stream through it).
  KivDOMDocument _build(KivXMLReadFunc read, void *context, KivString const &filter);
  // Trusted runs ("dt" may name the library's local classes): set by the
  // library's own start-up for its error table and configuration; off in a
  // new parser.
  void _setTrusted(int trusted) { _trusted = trusted != 0 ? 1 : 0; }

 private:
  KivRDOMDocument *_document;  // of the current or last run; not counted
  KivXMLParserEventHandler *_handler;
  uint32_t _flags;
  int32_t _trusted;
  int32_t _running;
  KivXMLParseState _state;
};

// Registers the parser's prototype with the factory (start-up, with the
// node classes).
KIV_INTERNAL void kivXMLParserClassRegister();

#endif
