// The seam between the XML readers (the parser's builder, the SAX glue) and
// the Expat files that drive the library: the byte source, the limits every
// run of outside XML obeys, and the run itself. Only portable types pass.
#ifndef KIV_XML_KIVXMLPARSERRUN_H
#define KIV_XML_KIVXMLPARSERRUN_H

#include <KivAPI.h>

#include <cstdint>

class KivXMLParseState;

// Delivers up to count bytes at buffer + offset; answers how many it stored,
// or -1 at the end or on failure.
typedef long (*KivXMLReadFunc)(void *context, signed char *buffer, long offset, long count);

// Bytes asked of the source at each read.
constexpr long kivXMLReadSize = 32767;

// Limits of one run: open elements at once (skipped ones count; the SAX glue
// has none) and bytes of input (32-bit lengths hold every text and index).
struct KivXMLLimits {
  int32_t maxDepth;
  int64_t maxBytes;
};
constexpr KivXMLLimits kivXMLDefaultLimits = {256, 2147483647};

// The limits in force. kivXMLSetLimits is the seam that tests lower them
// through; it answers the limits it replaces.
KIV_INTERNAL KivXMLLimits kivXMLLimits();
KIV_INTERNAL KivXMLLimits kivXMLSetLimits(KivXMLLimits limits);

// Why a run's builder asked Expat to stop.
enum KivXMLStop : int32_t { kivXMLStopNone = 0, kivXMLStopDepth = 1, kivXMLStopMemory = 2 };

// Codes of the failures that the library's own checks cause: Expat's codes
// of an aborted parse (the limits, a busy parser) and of failed memory.
constexpr long kivXMLCodeLimit = 35;
constexpr long kivXMLCodeMemory = 1;

// A failed run: Expat's code (or the code that stands for the limit or the
// allocation that failed), its text, and where Expat was (column from 0,
// byte -1 when Expat has no current event).
struct KivXMLFailure {
  long code;
  char const *message;
  long line;
  long column;
  long byte;
};

// Parses the input that read delivers into state: reads of kivXMLReadSize
// bytes until a short read or -1 (a pending thread error ends the input
// before each chunk), then, when a byte was fed, Expat's end of input.
// Answers 0, or 1 with *failure filled; 2 when Expat cannot be created or
// the read buffer cannot be allocated.
KIV_INTERNAL int kivXMLParserRun(KivXMLParseState *state, KivXMLReadFunc read, void *context,
                                 KivXMLFailure *failure);

#endif
