// XPointer paths: the empty path's real object and the handle's boilerplate.
#include <KivXPointer.h>

#include "xml/KivRXPointer.h"

KIV_BRIDGE_DEFINE(KivXPointer)

KivRXPointer::KivRXPointer() : KivRString() {}

KivRXPointer::~KivRXPointer() {}

KivObject KivRXPointer::createAnother() { return KivObject(new KivRXPointer()); }
