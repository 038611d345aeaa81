// The configuration's calls into the services, the dispatcher and the library's start-up.
#include "services/KivConfigurationServices.h"

#include <KivDispatcher.h>
#include <KivProcess.h>
#include <KivService.h>

void kivConfigDoActions(KivDOMElement &service) {
  // LATER(services): doKivActions (0) of the service class; until then only its subscriptions.
  service.registerKnownInterest();
}

void kivConfigTransfer(KivDOMElement &, KivDOMElement &) {
  // LATER(services): transferService of the service class; until then nothing is handed over.
}

void kivConfigUnsubscribe(KivDOMElement &) {
  // LATER(dispatcher): the dispatcher's unsubscribe; until then the subscriptions stay.
}

void kivConfigUnload(KivDOMElement &) {
  // LATER(start-up): Kiv::unloadService; until then no library is unloaded here.
}
