// The configuration's calls into the services, the dispatcher and the library's start-up.
#include "services/KivConfigurationServices.h"

#include <Kiv.h>
#include <KivDispatcher.h>
#include <KivProcess.h>
#include <KivService.h>

#include "services/KivServiceInternals.h"

void kivConfigDoActions(KivDOMElement &service) {
  KivService s(service);
  kivServiceDoActions(s, 0);
}

void kivConfigTransfer(KivDOMElement &oldService, KivDOMElement &newService) {
  KivService from(oldService);
  KivService to(newService);
  kivServiceTransfer(from, to);
}

void kivConfigUnsubscribe(KivDOMElement &service) {
  KivProcess::getDispatcher().unsubscribe(service);
}

void kivConfigUnload(KivDOMElement &service) {
  KivService s(service);
  Kiv::unloadService(s);
}
