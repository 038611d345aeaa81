// Handle boilerplate of KivXPointer, whose operations come later (beside its
// real class, which their bridges need).
#include <KivXPointer.h>

KIV_BRIDGE_DEFINE(KivXPointer)
