// KivIPC's handle.
#include <KivIPC.h>

KIV_BRIDGE_DEFINE(KivIPC)
