// Handle boilerplate of KivDOMWriter, whose operations come later (beside its
// real class, which their bridges need).
#include <KivDOMWriter.h>

KIV_BRIDGE_DEFINE(KivDOMWriter)
