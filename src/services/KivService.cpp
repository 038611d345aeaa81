// KivService's handle.
#include <KivService.h>

KIV_BRIDGE_DEFINE(KivService)
