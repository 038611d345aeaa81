// Handle boilerplate of KivDOMNodeList, whose operations come later (beside its
// real class, which their bridges need).
#include <KivDOMNodeList.h>

KIV_BRIDGE_DEFINE(KivDOMNodeList)
