// The SAX glue over Expat (no namespaces, no tree).
#include <KivMemory.h>
#include <expat.h>

#include <cstdio>

#include "core/KivLogSink.h"
#include "xml/KivSaxParse.h"
#include "xml/KivXMLParserExpat.h"
#include "xml/KivXMLParserStack.h"

namespace {

// One call's state, on the caller's stack.
struct SaxState {
  KivXMLStack<char> text;  // the run of text, whole
  // True from the first character-data callback of a run until flushText. The flag, not the size
  // of text, marks an open run, because a flush leaves the old bytes in the buffer.
  bool pending;
  bool outOfMemory;
  void *context;
  KivSaxStartFunc start;
  KivSaxEndFunc end;
  KivSaxTextFunc textFunc;
  XML_Parser parser;
};

SaxState *stateOf(void *data) { return static_cast<SaxState *>(data); }

// Hands over the gathered run and closes it. An empty run, or one with no text function, is closed
// without a call.
void flushText(SaxState *s) {
  if (s->textFunc != nullptr && s->text.size() != 0)
    s->textFunc(s->context, s->text.data(), static_cast<int>(s->text.size()));
  s->pending = false;
}

void XMLCALL onStartElement(void *data, XML_Char const *name, XML_Char const **attributes) {
  SaxState *s = stateOf(data);
  // The text must go out before the tag is reported, so that the caller sees events in document
  // order.
  if (s->pending) flushText(s);
  if (s->start != nullptr) s->start(s->context, name, attributes);
}

void XMLCALL onEndElement(void *data, XML_Char const *name) {
  SaxState *s = stateOf(data);
  if (s->pending) flushText(s);
  if (s->end != nullptr) s->end(s->context, name);
}

// Expat may split one run over several calls, so the pieces are joined here. For a&amp;b it can
// deliver "a", "&" and "b"; the caller then gets "a&b" once, at the next tag.
void XMLCALL onCharacterData(void *data, XML_Char const *bytes, int length) {
  SaxState *s = stateOf(data);
  if (!s->pending) {
    s->pending = true;
    // The previous run's bytes are discarded here, when a new run opens, rather than at the flush.
    s->text.truncate(0);
  }
  if (s->textFunc == nullptr || length <= 0) return;
  if (!s->text.append(bytes, static_cast<size_t>(length))) {
    s->outOfMemory = true;
    // XML_FALSE makes the stop final, not resumable. The flag set above lets kivSaxParse tell this
    // stop from a syntax error.
    XML_StopParser(s->parser, XML_FALSE);
  }
}

void XMLCALL onNotation(void *data, XML_Char const *, XML_Char const *, XML_Char const *,
                        XML_Char const *) {
  SaxState *s = stateOf(data);
  if (s->pending) flushText(s);
}

void XMLCALL onProcessingInstruction(void *, XML_Char const *, XML_Char const *) {}
// Does nothing, but must be installed: with a default handler set through XML_SetDefaultHandler,
// Expat does not expand internal entities and passes their references here, where they are
// dropped.
void XMLCALL onDefault(void *, XML_Char const *, int) {}
void XMLCALL onCDATABoundary(void *) {}
int XMLCALL onExternalEntity(XML_Parser, XML_Char const *, XML_Char const *, XML_Char const *,
                             XML_Char const *) {
  // A nonzero answer tells Expat that the reference was handled, so parsing goes on without the
  // entity's content.
  return XML_STATUS_OK;
}

void logFailure(KivXMLFailure const &f) {
  char line[1000];
  std::snprintf(line, sizeof line, "XML Parser Error: %s at line %d, column %d, byte %d.",
                f.message, static_cast<int>(f.line), static_cast<int>(f.column),
                static_cast<int>(f.byte));
  kivLogLine(KIV_LOG_ERROR, line);
}

}  // namespace

int kivSaxParse(void *context, KivSaxReadFunc read, KivSaxStartFunc start, KivSaxEndFunc end,
                KivSaxTextFunc text) {
  // Without a read function the answer is 0 and no line is logged.
  if (read == nullptr) return 0;
  SaxState s;
  s.pending = false;
  s.outOfMemory = false;
  s.context = context;
  s.start = start;
  s.end = end;
  s.textFunc = text;
  s.parser = XML_ParserCreate(nullptr);
  // Filled in beforehand for the two early exits below, which have no parse position to report.
  KivXMLFailure failure{kivXMLCodeMemory, "out of memory", 0, 0, -1};
  if (s.parser == nullptr) {
    logFailure(failure);
    return 0;
  }
  signed char *buffer = static_cast<signed char *>(kivAlloc(kivXMLReadSize));
  if (buffer == nullptr) {
    XML_ParserFree(s.parser);
    logFailure(failure);
    return 0;
  }
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, onStartElement, onEndElement);
  XML_SetCharacterDataHandler(s.parser, onCharacterData);
  XML_SetProcessingInstructionHandler(s.parser, onProcessingInstruction);
  XML_SetDefaultHandler(s.parser, onDefault);
  XML_SetNotationDeclHandler(s.parser, onNotation);
  XML_SetExternalEntityRefHandler(s.parser, onExternalEntity);
  XML_SetCdataSectionHandler(s.parser, onCDATABoundary, onCDATABoundary);

  int result = 1;
  if (kivXMLFeed(s.parser, read, context, buffer, kivXMLFeedEmptyRead, false, &failure) != 0) {
    // The feed sees just a stopped parser, so the real cause replaces its code and message; the
    // position it reported is kept.
    if (s.outOfMemory) {
      failure.code = kivXMLCodeMemory;
      failure.message = "out of memory";
    }
    logFailure(failure);
    result = 0;
  }
  kivFree(buffer);
  XML_ParserFree(s.parser);
  return result;
}
