// The process context's entry points into the logger.
#include <KivProcess.h>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"

void KivProcess::logError(long, char const *text, char const *, long, char const *) {
  kivLogLine(0, text);
  kivLogLine(0, "## KIV Detected a Programatic Error ##");
}

void kivLoggerSetAutoClose(int) {}
