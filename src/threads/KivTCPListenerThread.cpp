// KivTCPListenerThread's handle.
#include <KivTCPListenerThread.h>

KIV_BRIDGE_DEFINE(KivTCPListenerThread)
