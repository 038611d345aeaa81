// The library's sleep: nanosleep for ms milliseconds, resumed with the time
// left after a signal interrupts it.
#ifndef KIV_NATIVE_KIVIODELAY_H
#define KIV_NATIVE_KIVIODELAY_H

#include <KivAPI.h>

KIV_INTERNAL void _KivIODelay(unsigned long ms);

#endif
