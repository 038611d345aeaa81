// Breaking into a debugger from library code.
#ifndef KIV_KIVDEBUGBREAK_H
#define KIV_KIVDEBUGBREAK_H

#include <KivAPI.h>

class KIV_API KivDebugBreak {
 public:
  KivDebugBreak() = delete;
  // Stops in the attached debugger (SIGTRAP). Without a tracer the process
  // would die of the signal, so it only logs a warning line and goes on.
  static void breakPoint();
};

#endif
