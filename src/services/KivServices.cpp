// KivServices's handle.
#include <KivServices.h>

KIV_BRIDGE_DEFINE(KivServices)
