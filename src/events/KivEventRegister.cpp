// The event classes at start-up: the prototypes of the event, the filter
// and the element classes that events carry (parameters, collections).
// All are value classes, built from any XML.
#include <KivCollection.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivParameters.h>

#include "collections/elements/KivRCollection.h"
#include "collections/elements/KivRParameters.h"
#include "events/KivREvent.h"
#include "events/KivRFilter.h"

void kivEventClassesRegister() {
  KivFactory::registerInternalClass(new KivEvent(), new KivREvent());
  KivFactory::registerInternalClass(new KivParameters(), new KivRParameters());
  KivFactory::registerInternalClass(new KivFilter(), new KivRFilter());
  KivFactory::registerInternalClass(new KivCollection(), new KivRCollection());
}
