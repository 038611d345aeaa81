// kivSaxParse: the plain SAX reader that the start-up options reader calls
// before the logger, the memory manager or the rest of the library runs.
// It builds nothing: it hands the caller's functions each element's start
// and end (names and attributes as written, prefix included, no namespace
// processing) and each run of text between tags whole, in one call. It
// needs only Expat, the library's allocator and the log sink.
//
// Input comes from read (context, buffer, 0, 32767) until it answers 0 or
// -1 (a read may deliver fewer bytes, as the options file's pieces of
// 32,000 do). Comments, processing instructions and CDATA boundaries do not
// end a run of text, a notation declaration does; references to entities
// that the document declares itself are dropped; no external entity is
// loaded. The size limit of the XML parser holds.
//
// Answers 1 when the whole input parsed (also for empty input, when nothing
// is called), 0 when it did not: malformed or truncated XML, the size limit,
// or memory for a run of text; the failure is one log line, "XML Parser
// Error: <text> at line <n>, column <n>, byte <n>.". The caller's functions
// may have been called for the part before it. start, end and text may be
// null.
#ifndef KIV_XML_KIVSAXPARSE_H
#define KIV_XML_KIVSAXPARSE_H

#include <KivAPI.h>

typedef long (*KivSaxReadFunc)(void *context, signed char *buffer, long offset, long count);
typedef void (*KivSaxStartFunc)(void *context, char const *name, char const **attributes);
typedef void (*KivSaxEndFunc)(void *context, char const *name);
// The bytes are not NUL-terminated and valid only during the call.
typedef void (*KivSaxTextFunc)(void *context, char const *text, int length);

KIV_INTERNAL int kivSaxParse(void *context, KivSaxReadFunc read, KivSaxStartFunc start,
                             KivSaxEndFunc end, KivSaxTextFunc text);

#endif
