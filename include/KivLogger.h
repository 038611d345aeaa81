// KivLogger: the static class through which the library writes its log.
//
// Every call writes whole records through the library's record writer: one
// line per record, "2026-12-29 06:30:01.123 kiv[<pid>:<tid>] info: text",
// with line breaks inside the text continued on lines that start with a tab
// and other control bytes written as "\x" and two hex digits. Records go to
// standard error, or to the file that setLogFile or KIV_LOG_FILE names.
//
// Levels: 0 error, 1 warning, 2 info, 3 debug. A record above the threshold
// is dropped. The threshold is the one setLevel set, else KIV_LOG_LEVEL
// ("error", "warning", "info", "debug", "off" or 0 to 3, read at the first
// init), else info when the console bit (0x04) of gKivLoggerMode is set and
// warning otherwise.
//
// All members may be called from any thread, before the first init and
// after the last destroy too.
#ifndef KIV_KIVLOGGER_H
#define KIV_KIVLOGGER_H

#include <KivAPI.h>

#include <cstdint>

// The logger mode word: 0x01 debugger window, 0x04 console, 0x08 trace
// window, 0x40 window created hidden, 0x80 no leak message boxes. 0 at load.
KIV_API extern uint32_t gKivLoggerMode;

class KIV_API KivLogger {
 public:
  KivLogger() = delete;

  // Counted under process lock 13: the first init reads KIV_LOG_LEVEL and
  // KIV_LOG_FILE and makes the logger's state; every init logs its
  // invocation. The last destroy logs "Destroying KivLogger" and frees the
  // state; a log file stays open. A destroy without a matching init logs a
  // line and does nothing.
  static void init();
  static void destroy();

  // 0 keeps the log window open when the library stops (1 at start).
  static void setAutoClose(int on);

  // An info record of text; source file, line and extra are not used.
  static void logDebugString(char const *text);
  static void logMessage(char const *text, char const *sourceFile, long line, char const *extra);
  // An error record of text, then the error record
  // "## KIV Detected a Programatic Error ##" (the programming-error notice,
  // answered "continue"). Level, source file, line and extra are not used.
  static void logError(long level, char const *text, char const *sourceFile, long line,
                       char const *extra);

  // Sets the threshold: -1 writes nothing, 0 to 3 the highest level written;
  // another value goes back to the default.
  static void setLevel(int level);
  // Appends records to the file at path (created with mode 0600, never
  // through a symbolic link); null or "" returns to standard error; a second
  // call reopens. A path that cannot be opened gives one error record, and
  // the output stays as it was. Answers 0 or the system's error number.
  static int setLogFile(char const *path);
};

#endif
