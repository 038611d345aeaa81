// The stream classes at start-up: their prototypes.
#include <KivBinary.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivStringBufferIOStream.h>

#include "io/KivIOInternals.h"
#include "io/KivRBinary.h"
#include "io/KivRIOStream.h"
#include "io/KivRStringBufferIOStream.h"

void kivStreamClassesRegister() {
  // The blob and the string-buffer stream are value classes, built from any
  // XML; the base is among the factory's built-in local classes, built only
  // under the parser's trusted switch.
  KivFactory::registerInternalClass(new KivIOStream(), new KivRIOStream());
  KivFactory::registerInternalClass(new KivBinary(), new KivRBinary());
  KivFactory::registerInternalClass(new KivStringBufferIOStream(), new KivRStringBufferIOStream());
}
