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
// With the window bit (0x01) of gKivLoggerMode every line also becomes rows
// of the debugger page: cut in pieces of 4,095 bytes (64 for lines of
// logMessage and the library's own lines), a line feed ending a piece and
// a tab shown as three blanks; the last piece carries the thread, time and
// level. Standard error then keeps warnings and errors by default, console
// bit or not. With the trace bit (0x08) alone (window and console bits
// clear) every line, whatever the threshold, is also sent as a syslog
// datagram to the Unix socket $KIV_TRACE_SOCKET names (read at the first
// init), else /dev/log; a line that cannot be sent is dropped.
//
// All members may be called from any thread, before the first init and
// after the last destroy too.
#ifndef KIV_KIVLOGGER_H
#define KIV_KIVLOGGER_H

#include <KivAPI.h>

#include <cstdint>

class KivIOStream;
class KivString;

// A service's message class: its name and the bits of the service's flag
// word that switch it on.
struct KivLoggerRegistrationData {
  char const *name;
  long mask;
};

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
  // With the window: shows its rows (nonzero) or hides them (0). A window
  // made hidden (mode bit 0x40) shows nothing until showWindow (1).
  static void showWindow(int show);

  // An info record of text; source file, line and extra are not used.
  static void logDebugString(char const *text);
  static void logMessage(char const *text, char const *sourceFile, long line, char const *extra);
  // An error record of text, then the error record
  // "## KIV Detected a Programatic Error ##" (the programming-error notice,
  // answered "continue"). Level, source file, line and extra are not used.
  static void logError(long level, char const *text, char const *sourceFile, long line,
                       char const *extra);

  // Logs text or the content of stream (which is closed in any case); the
  // first two arguments are not used. With "Enable Formatting" on, format
  // 11 (XML) is logged one tag a line, indented two blanks per open
  // element, and format 100 with the content type
  // "application/x-www-form-urlencoded" (any case) decoded, the values of
  // fields whose names hold "pass", "pwd", "secret", "token", "credential"
  // or "auth" (any case) written as "********". Otherwise the bytes go out
  // in 54-byte lines through logMessage.
  static void log(long unused1, long unused2, KivString const &text, long format,
                  KivString const &contentType);
  static void log(long unused1, long unused2, KivIOStream &stream, long format,
                  KivString const &contentType);

  // Records a service's message classes (count of them, names copied) for
  // the window, which switches them on and off in *flagWord (set to 0 here:
  // all start off). At most 256 services; a later one is not recorded. The
  // first init empties the table, the last destroy frees it.
  // unregisterService forgets the service's row before its library goes.
  static void registerService(long serviceTag, KivLoggerRegistrationData *classes, long count,
                              long *flagWord);
  static void unregisterService(long serviceTag);

  // With the window bit, under lock 13: notifyKivInit takes the window's
  // placement from the configuration's "Settings" ("Left", "Top", "Width",
  // "Height", all four, and "State" with "Minimized", "Maximized" or
  // "Pinned"; else 10, 10, 640, 160, normal); notifyKivDestroy writes it
  // back (making "Settings" when missing) and commits it with
  // commitDynamicSettings.
  static void notifyKivInit();
  static void notifyKivDestroy();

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
