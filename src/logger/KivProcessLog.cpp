// The process context's logging entry points: the logger does the writing.
#include <KivLogger.h>
#include <KivProcess.h>

#include "core/KivProcessUpper.h"

void KivProcess::logDebugString(char const *text) { KivLogger::logDebugString(text); }

void KivProcess::logMessage(char const *text, char const *sourceFile, long line,
                            char const *extra) {
  KivLogger::logMessage(text, sourceFile, line, extra);
}

void KivProcess::logError(long level, char const *text, char const *sourceFile, long line,
                          char const *extra) {
  KivLogger::logError(level, text, sourceFile, line, extra);
}

void kivLoggerSetAutoClose(int on) { KivLogger::setAutoClose(on); }
