// What the two Expat glues share: the read-and-feed loop with the size
// limit and the end of input, and a failure read from Expat.
#ifndef KIV_XML_KIVXMLPARSEREXPAT_H
#define KIV_XML_KIVXMLPARSEREXPAT_H

#include <KivAPI.h>
#include <expat.h>

#include "xml/KivXMLParserRun.h"

// How a run's input ends: at a read shorter than asked (the parser's
// loop), or only at a read of 0 or -1 (the start-up options, whose reader
// delivers pieces of 32,000 bytes).
enum KivXMLFeedEnd { kivXMLFeedShortRead, kivXMLFeedEmptyRead };

// Reads the input into buffer (kivXMLReadSize bytes) and feeds it to p.
// errorsEnd: a pending error on the calling thread's stack ends the input
// before each chunk (and then nothing more is fed). After the input, when a
// byte was fed and no error is pending, Expat is told the input ended, so
// truncated text fails. Answers 0, or 1 with *failure filled (Expat's, or
// "document too large" past the size limit).
KIV_INTERNAL int kivXMLFeed(XML_Parser p, KivXMLReadFunc read, void *context, signed char *buffer,
                            KivXMLFeedEnd ending, bool errorsEnd, KivXMLFailure *failure);

// *failure from Expat's error code, text and current position.
KIV_INTERNAL void kivXMLFailureOf(XML_Parser p, KivXMLFailure *failure);

static_assert(kivXMLCodeLimit == XML_ERROR_ABORTED && kivXMLCodeMemory == XML_ERROR_NO_MEMORY,
              "the library's codes are Expat's");

#endif
