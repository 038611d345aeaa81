// KivConfiguration's handle.
#include <KivConfiguration.h>

KIV_BRIDGE_DEFINE(KivConfiguration)
