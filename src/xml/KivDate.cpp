// Handle boilerplate of KivDate, which elements name; the date class's own
// code (its operations and real class) replaces this file.
#include <KivDate.h>

KIV_BRIDGE_DEFINE(KivDate)
