// KivFilter's handle. The filter class's own code replaces this file.
#include <KivFilter.h>

KIV_BRIDGE_DEFINE(KivFilter)
