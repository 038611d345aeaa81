// The library's one internal log sink. Every log line of the library goes
// through kivLogLine; the logger, once started, installs itself as the
// destination. Until then lines go to stderr. Tests install a capture.
#ifndef KIV_CORE_LOG_SINK_H
#define KIV_CORE_LOG_SINK_H

#include <KivAPI.h>

// Destination of log lines: level (0 error ... 3 detail), the text without a
// trailing newline, and the context given at installation.
typedef void (*KivLogSinkFunc)(int level, char const *text, void *context);

// Writes one line. Never fails, never allocates through the library's heap.
KIV_INTERNAL void kivLogLine(int level, char const *text);
// printf-style form; lines longer than 4 KiB are cut.
KIV_INTERNAL void kivLogf(int level, char const *format, ...)
    __attribute__((format(printf, 2, 3)));

// Installs a destination (null restores stderr); answers the previous one.
KIV_INTERNAL KivLogSinkFunc kivLogSetSink(KivLogSinkFunc sink, void *context,
                                          void **previousContext);

#endif
