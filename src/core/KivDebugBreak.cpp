/*
 * Traps into an attached tracer; without one it logs a line and returns.
 */
#include <KivDebugBreak.h>

#include "core/KivLogSink.h"
#include "core/KivProcessPlatform.h"

void KivDebugBreak::breakPoint() {
  if (kivSystemTracerAttached()) {
    kivSystemTrap();
    return;
  }
  kivLogLine(1, "KivDebugBreak::breakPoint: no debugger attached, going on");
}
