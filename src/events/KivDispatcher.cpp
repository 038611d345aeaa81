// KivDispatcher's handle.
#include <KivDispatcher.h>

KIV_BRIDGE_DEFINE(KivDispatcher)
