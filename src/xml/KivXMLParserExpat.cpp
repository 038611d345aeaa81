// The parser's Expat glue: Expat set up with the separator 0x01 and
// triplets, its callbacks handed to the builder, the read loop and the
// failures.
#include "xml/KivXMLParserExpat.h"

#include <KivMemory.h>

#include <atomic>

#include "core/KivProcessUpper.h"
#include "xml/KivXMLParseState.h"

namespace {

// Drives one Expat parse from a byte source into the parse state. kivXMLParserRun creates the
// parser, gives it the state as user data and hands both to kivXMLFeed. Expat calls the callbacks
// from inside XML_Parse; those that matter to the tree pass their event on and then let the state
// stop the parse. A stop comes back as a failed XML_Parse, which the run relabels with the
// builder's cause. The limits are process-wide atomics, read afresh by each feed.
std::atomic<int32_t> gMaxDepth{kivXMLDefaultLimits.maxDepth};
std::atomic<int64_t> gMaxBytes{kivXMLDefaultLimits.maxBytes};

KivXMLParseState *stateOf(void *data) { return static_cast<KivXMLParseState *>(data); }

// The builder asked to stop (a limit, memory): Expat ends the parse, which
// then fails as aborted.
void stopIfAsked(void *data) {
  KivXMLParseState *state = stateOf(data);
  if (state->stop() == kivXMLStopNone) return;
  // User data carries the state alone, so the parser is fetched from it; setExpat must have run
  // before the first event.
  XML_Parser p = static_cast<XML_Parser>(state->expat());
  // XML_FALSE makes the stop final, not a suspension. Expat may still deliver a few events after
  // it, so the state can be called again with its stop set.
  XML_StopParser(p, XML_FALSE);
}

void XMLCALL onStartNamespace(void *data, XML_Char const *prefix, XML_Char const *uri) {
  stateOf(data)->onStartNamespace(prefix, uri);
  stopIfAsked(data);
}
void XMLCALL onStartElement(void *data, XML_Char const *name, XML_Char const **attributes) {
  stateOf(data)->onStartElement(name, attributes);
  stopIfAsked(data);
}
// Expat has already matched the end tag to its start tag, so the name is dropped.
void XMLCALL onEndElement(void *data, XML_Char const *) {
  stateOf(data)->onEndElement();
  stopIfAsked(data);
}
void XMLCALL onCharacterData(void *data, XML_Char const *bytes, int length) {
  stateOf(data)->onCharacterData(bytes, length);
  stopIfAsked(data);
}
// The comment's place counts, not its text: for a<!--x-->b the state gets the text a, a boundary,
// then the text b.
void XMLCALL onComment(void *data, XML_Char const *) {
  stateOf(data)->onBoundary();
  stopIfAsked(data);
}
void XMLCALL onProcessingInstruction(void *data, XML_Char const *, XML_Char const *) {
  stateOf(data)->onBoundary();
  stopIfAsked(data);
}
void XMLCALL onNotation(void *data, XML_Char const *, XML_Char const *, XML_Char const *,
                        XML_Char const *) {
  stateOf(data)->onBoundary();
  stopIfAsked(data);
}
// The state is not told of the start, so it sees no break between the text before a CDATA section
// and the text inside it.
void XMLCALL onStartCDATA(void *) {}
void XMLCALL onEndCDATA(void *data) {
  stateOf(data)->onEndCDATA();
  stopIfAsked(data);
}
// Nothing is loaded; the parse goes on.
int XMLCALL onExternalEntity(XML_Parser, XML_Char const *, XML_Char const *, XML_Char const *,
                             XML_Char const *) {
  // Zero here would make Expat fail the parse with an external entity error.
  return XML_STATUS_OK;
}
// Installed so that references to the document's own entities are dropped.
void XMLCALL onDefault(void *, XML_Char const *, int) {}

}  // namespace

// The two loads are separate: a call that overlaps kivXMLSetLimits can pair an old limit with a
// new one.
KivXMLLimits kivXMLLimits() {
  return KivXMLLimits{gMaxDepth.load(std::memory_order_relaxed),
                      gMaxBytes.load(std::memory_order_relaxed)};
}

KivXMLLimits kivXMLSetLimits(KivXMLLimits limits) {
  KivXMLLimits const old = kivXMLLimits();
  gMaxDepth.store(limits.maxDepth, std::memory_order_relaxed);
  gMaxBytes.store(limits.maxBytes, std::memory_order_relaxed);
  return old;
}

// Must run before XML_ParserFree. The message points at constant text, so it outlives the parser
// and the caller can report it later.
void kivXMLFailureOf(XML_Parser p, KivXMLFailure *failure) {
  XML_Error const code = XML_GetErrorCode(p);
  failure->code = static_cast<long>(code);
  // Null for a code without text. That includes "no error", the usual code when the size limit
  // strikes between two good chunks.
  char const *text = XML_ErrorString(code);
  failure->message = text != nullptr ? text : "unknown error";
  failure->line = static_cast<long>(XML_GetCurrentLineNumber(p));
  failure->column = static_cast<long>(XML_GetCurrentColumnNumber(p));
  failure->byte = static_cast<long>(XML_GetCurrentByteIndex(p));
}

int kivXMLFeed(XML_Parser p, KivXMLReadFunc read, void *context, signed char *buffer,
               KivXMLFeedEnd ending, bool errorsEnd, KivXMLFailure *failure) {
  // Read once, so a change of the limit takes effect at the next feed.
  int64_t const maxBytes = kivXMLLimits().maxBytes;
  int64_t total = 0;
  long n = read(context, buffer, 0, kivXMLReadSize);
  for (;;) {
    // A negative count is the normal end of input; a count larger than the buffer ends it too, so
    // nothing past the buffer is fed.
    if (n < 0 || n > kivXMLReadSize) break;
    if (errorsEnd && kivThreadErrorOK() == 0) break;
    if (ending == kivXMLFeedEmptyRead && n == 0) break;
    // total stays at or below maxBytes, so the subtraction cannot overflow. With a limit of 100
    // and 90 fed, 10 more bytes pass and 11 fail before Expat sees them.
    if (n > maxBytes - total) {
      kivXMLFailureOf(p, failure);
      failure->code = kivXMLCodeLimit;
      failure->message = "document too large";
      return 1;
    }
    total += n;
    if (XML_Parse(p, reinterpret_cast<char const *>(buffer), static_cast<int>(n), XML_FALSE) !=
        XML_STATUS_OK) {
      kivXMLFailureOf(p, failure);
      return 1;
    }
    // A source of 40,000 bytes gives 32,767 and then 7,233, and the loop ends without a third
    // read. A source of exactly 32,767 needs one more read to show its end.
    if (ending == kivXMLFeedShortRead && n < kivXMLReadSize) break;
    n = read(context, buffer, 0, kivXMLReadSize);
  }
  // Empty input answers 0, not a failure; the final call below would report that no element was
  // found. A pending error also answers 0, and KivRXMLParser::_build checks the error stack
  // itself.
  if (total == 0 || (errorsEnd && kivThreadErrorOK() == 0)) return 0;
  if (XML_Parse(p, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
    kivXMLFailureOf(p, failure);
    return 1;
  }
  return 0;
}

int kivXMLParserRun(KivXMLParseState *state, KivXMLReadFunc read, void *context,
                    KivXMLFailure *failure) {
  static XML_Char const separator = '\x01';
  // A separator pointer that is not null turns on namespace processing; the null memory suite
  // leaves Expat on its default allocator.
  XML_Parser p = XML_ParserCreate_MM(nullptr, nullptr, &separator);
  if (p == nullptr) return 2;
  signed char *buffer = static_cast<signed char *>(kivAlloc(kivXMLReadSize));
  if (buffer == nullptr) {
    XML_ParserFree(p);
    return 2;
  }
  state->setExpat(p);
  XML_SetUserData(p, state);
  XML_SetReturnNSTriplet(p, 1);
  XML_SetNamespaceDeclHandler(p, onStartNamespace, nullptr);
  XML_SetElementHandler(p, onStartElement, onEndElement);
  XML_SetCharacterDataHandler(p, onCharacterData);
  XML_SetCommentHandler(p, onComment);
  XML_SetProcessingInstructionHandler(p, onProcessingInstruction);
  XML_SetNotationDeclHandler(p, onNotation);
  XML_SetCdataSectionHandler(p, onStartCDATA, onEndCDATA);
  XML_SetExternalEntityRefHandler(p, onExternalEntity);
  XML_SetDefaultHandler(p, onDefault);

  int result = kivXMLFeed(p, read, context, buffer, kivXMLFeedShortRead, true, failure);
  if (result != 0) {
    // A stop that the builder asked for names its own cause.
    if (state->stop() == kivXMLStopDepth) {
      failure->code = kivXMLCodeLimit;
      failure->message = "element nesting too deep";
    } else if (state->stop() == kivXMLStopMemory) {
      failure->code = kivXMLCodeMemory;
      failure->message = "out of memory";
    }
  }
  // Cleared before the parser is freed, so the state keeps no dangling pointer.
  state->setExpat(nullptr);
  kivFree(buffer);
  XML_ParserFree(p);
  return result;
}
