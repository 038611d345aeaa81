// The parser class: its handle, its flags and the run of buildObjects.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivString.h>
#include <KivXMLParser.h>
#include <KivXPointer.h>

#include "core/KivObjectInternals.h"
#include "core/KivProcessUpper.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRXMLParser.h"

namespace {

// Pushes "XMLParserError" with its details (the position only when where).
void report(KivXMLFailure const &f, bool where) {
  kivThreadSetError("XMLParserError", "KivXMLParser", __LINE__);
  KivDOMElement error = kivThreadErrorObject();
  if (error.getRealObj() == nullptr) return;
  error.set(KivString("String"), KivString(f.message));
  error.set(KivString("Code"), f.code);
  if (!where) return;
  error.set(KivString("Line"), f.line);
  error.set(KivString("Column"), f.column);
  error.set(KivString("Byte"), f.byte);
}

void reportPlain(char const *message, long code) {
  KivXMLFailure const f{code, message, 0, 0, -1};
  report(f, false);
}

// The byte source of buildObjects: the stream's read.
long readStream(void *context, signed char *buffer, long offset, long count) {
  return static_cast<KivIOStream *>(context)->read(buffer, offset, count);
}

}  // namespace

KivRXMLParser::KivRXMLParser()
    : _document(nullptr), _handler(nullptr), _flags(0), _trusted(0), _running(0) {}

KivRXMLParser::~KivRXMLParser() {}

KivObject KivRXMLParser::createAnother() { return KivObject(new KivRXMLParser()); }

int KivRXMLParser::isOfType(long classID) { return classID == kivClassXMLParser ? 1 : 0; }

KivDOMDocument KivRXMLParser::buildObjects(KivIOStream &in, KivXPointer const &filter) {
  return _build(readStream, &in, filter);
}

KivDOMDocument KivRXMLParser::buildObjects(KivIOStream &in) {
  return _build(readStream, &in, KivString());
}

void KivRXMLParser::setStandardDOM() { _flags |= KivXMLParseState::kivFlagStandardDOM; }
void KivRXMLParser::setSubscribe() { _flags |= 2; }
void KivRXMLParser::setKivActions() { _flags |= 4; }
void KivRXMLParser::setKivDOM() { _flags &= ~KivXMLParseState::kivFlagStandardDOM; }

KivXMLParserEventHandler *KivRXMLParser::getEventHandler() { return _handler; }

void KivRXMLParser::setEventHandler(KivXMLParserEventHandler *handler) {
  _handler = handler;
  _state.setEventHandler(handler);
}

KivDOMDocument KivRXMLParser::_build(KivXMLReadFunc read, void *context, KivString const &filter) {
  if (_running != 0) {
    reportPlain("parser busy", kivXMLCodeLimit);
    return KivDOMDocument();
  }
  KivRDOMDocument *document = new KivRDOMDocument();
  if (document == nullptr) {
    reportPlain("out of memory", kivXMLCodeMemory);
    return KivDOMDocument();
  }
  KivDOMDocument result;
  KivObjectInternals::adoptFresh(result, document);
  _document = document;
  KivXMLParser self = kivDOMHandle<KivXMLParser>(this);
  int outcome = 2;
  KivXMLFailure failure{0, nullptr, 0, 0, -1};
  // A class that installs its own handler puts back the one it found when
  // its element ends; a run that fails leaves such elements open, so the
  // handler of the run's start is put back here, before the partial tree
  // (which may own the handler installed last) goes.
  KivXMLParserEventHandler *const handler = _handler;
  if (_state.reset(self, _flags, _trusted, document, _handler, filter)) {
    _running = 1;
    outcome = kivXMLParserRun(&_state, read, context, &failure);
    _running = 0;
  }
  setEventHandler(handler);
  _state.end();
  if (outcome == 1) report(failure, true);
  if (outcome == 2) reportPlain("out of memory", kivXMLCodeMemory);
  // A failed run answers empty even where no error stack can hold the error
  // (a thread without a thread object).
  if (outcome != 0 || kivThreadErrorOK() == 0) return KivDOMDocument();
  return result;
}

void kivXMLParserClassRegister() {
  KivFactory::registerInternalClass(new KivXMLParser(), new KivRXMLParser());
  KivFactory::setXmlLocal(kivClassXMLParser);
}

KIV_BRIDGE_DEFINE(KivXMLParser)
