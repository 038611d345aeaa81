// KivWorkerThread's handle.
#include <KivWorkerThread.h>

KIV_BRIDGE_DEFINE(KivWorkerThread)
