// Time zones. Until the zone class comes, the handle's boilerplate only.
#include <KivTimeZone.h>

KIV_BRIDGE_DEFINE(KivTimeZone)
