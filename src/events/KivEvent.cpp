// The event class. It has no methods of its own yet: its handle's
// boilerplate only.
#include <KivEvent.h>

KIV_BRIDGE_DEFINE(KivEvent)
