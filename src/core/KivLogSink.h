// The library's one record writer. Every log line of the library goes
// through kivLogLine, before the first start-up and after the last shut-down
// too.
//
// A record is one line: "2026-12-29 06:30:01.123 kiv[<pid>:<tid>] info: text"
// and a line feed. Inside the text a line break becomes a line feed and a tab
// (no text can forge a record of its own), other control bytes (below 0x20
// but the tab, and 0x7F) become "\x" and two hex digits, and one trailing
// line break is dropped. A record longer than 64 KiB is cut and ends in
// "...[cut]". Each record reaches the output in one piece, under the writer's
// own lock: records of any number of threads (and of a child forked
// meanwhile) never mix, and none is buffered in the process.
//
// Records go to standard error, or to the file that kivLogSetFile names.
// A record whose level is above the threshold is dropped. A capture sink
// (kivLogSetSink) takes every record's level and raw text in place of the
// output, whatever the threshold.
#ifndef KIV_CORE_LOG_SINK_H
#define KIV_CORE_LOG_SINK_H

#include <KivAPI.h>

#include <cstdint>

// Levels; a threshold of KIV_LOG_OFF writes nothing.
#define KIV_LOG_ERROR 0
#define KIV_LOG_WARNING 1
#define KIV_LOG_INFO 2
#define KIV_LOG_DEBUG 3
#define KIV_LOG_OFF (-1)

// The logger mode word (0x04 console: info records are shown by default).
// 0 at load; read relaxed.
KIV_API extern uint32_t gKivLoggerMode;

// Destination of records: level, the text as given (no trailing newline
// added) and the context given at installation.
typedef void (*KivLogSinkFunc)(int level, char const *text, void *context);

// Writes one record. Never fails, never allocates through the library's
// heap; the text is never taken as a format.
KIV_INTERNAL void kivLogLine(int level, char const *text);
// printf-style form; texts longer than 4 KiB are cut.
KIV_INTERNAL void kivLogf(int level, char const *format, ...) __attribute__((format(printf, 2, 3)));

// A hook of the logger's windows: takes every line, before the threshold
// and the capture sink, with its level and whether it is cut in short
// pieces (all but the XML formatter's lines). Set and read atomically; the
// hook must not log.
typedef void (*KivLogHookFunc)(int level, char const *text, bool shortPieces);
KIV_INTERNAL void kivLogSetHook(KivLogHookFunc hook);
// kivLogLine with the short-pieces flag given.
KIV_INTERNAL void kivLogLinePieces(int level, char const *text, bool shortPieces);

// Installs a capture (null restores the output); answers the previous one.
KIV_INTERNAL KivLogSinkFunc kivLogSetSink(KivLogSinkFunc sink, void *context,
                                          void **previousContext);

// The threshold: level (KIV_LOG_OFF to KIV_LOG_DEBUG) when set, else the one
// that kivLogReadEnvironment read, else info with the console bit of the
// mode word (when its window bit 0x01 is clear) and warning otherwise. kivLogSetLevel with any
// other value goes back to that default.
KIV_INTERNAL void kivLogSetLevel(int level);
KIV_INTERNAL int kivLogThreshold();
// Parses a level name ("error", "warning", "info", "debug", "off", any case)
// or digit ("0" to "3"); answers 0 and sets *level, or -1 for another text.
KIV_INTERNAL int kivLogParseLevel(char const *text, int *level);

// Sends records to the file at path (appended; created with mode 0600; a
// symbolic link is refused), or back to standard error for null or "". A
// second call reopens (after rotation). A path that cannot be opened gives
// one error record and leaves the output unchanged: answers 0 or the
// system's error number.
KIV_INTERNAL int kivLogSetFile(char const *path);

// Reads KIV_LOG_LEVEL and KIV_LOG_FILE from the environment (ignored in a
// set-user-ID process) and applies them; without KIV_LOG_LEVEL the default
// threshold follows the mode word again. KivLogger's first init calls it.
KIV_INTERNAL void kivLogReadEnvironment();

#endif
