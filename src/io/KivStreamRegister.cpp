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
  // The blob and the string-buffer stream are built from any XML; the base
  // only under the parser's trusted switch.
  // LATER(element values): the registrations carry their marks ("Binary" and
  // "StringBufferIOStream" value, "IOStream" local, by
  // KivFactory::setXmlLocal (kivClassIOStream)); until the factory keeps
  // marks every class can be named by "dt".
  KivFactory::registerInternalClass(new KivIOStream(), new KivRIOStream());
  KivFactory::registerInternalClass(new KivBinary(), new KivRBinary());
  KivFactory::registerInternalClass(new KivStringBufferIOStream(), new KivRStringBufferIOStream());
}
