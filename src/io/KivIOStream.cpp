// The stream class. It has no methods of its own yet: its handle's
// boilerplate only.
#include <KivIOStream.h>

KIV_BRIDGE_DEFINE(KivIOStream)
