// KivReaderThread's handle.
#include <KivReaderThread.h>

KIV_BRIDGE_DEFINE(KivReaderThread)
