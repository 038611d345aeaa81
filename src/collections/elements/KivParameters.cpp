// KivParameters's handle. The parameters class's own code replaces this
// file.
#include <KivParameters.h>

KIV_BRIDGE_DEFINE(KivParameters)
