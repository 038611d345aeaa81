// The collection class. It has no methods of its own yet: its handle's
// boilerplate only.
#include <KivCollection.h>

KIV_BRIDGE_DEFINE(KivCollection)
