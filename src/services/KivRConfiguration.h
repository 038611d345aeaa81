// KivRConfiguration: the real object of the configuration, an element whose node ID is 0x400d6
// ("Configuration"). Its state is its children, and the services and subscriber orders it has
// already handed on: a second load acts on each service object and each "SubscriberOrder" child
// once.
#ifndef KIV_SERVICES_KIVRCONFIGURATION_H
#define KIV_SERVICES_KIVRCONFIGURATION_H

#include <KivConfiguration.h>
#include <KivDOMNode.h>

#include <vector>

#include "xml/KivRDOMElement.h"

class KivRConfiguration : public KivRDOMElement {
  KIV_REAL_CLASS(KivConfiguration)

 public:
  KivRConfiguration();
  KivObject createAnother() override;
  int isOfType(long classID) override;

 protected:
  // Unsubscribes and unloads the services of "Services", then removes every child and appends
  // one empty "Services".
  virtual void _clearCurrentConfig();
  // doKivActions (0) for each service of the process service list not yet acted on, and
  // changeSubscriberOrder for each "SubscriberOrder" child not yet handed on.
  virtual void _postProcessConfig();
  // Applies committed settings to the process configuration (see the handle's header).
  virtual int _handleInMemoryConfig(KivXPointer const &path, KivDOMElement &settings);

  // Publishes the commit event of action, then applies the settings unless an error was pushed.
  int _commitSettings(KivXPointer const &path, KivDOMElement &settings, long action);
  // Publishes "ReadConfig": the handler's configuration, or an empty handle.
  KivConfiguration _readConfiguration(KivString const &name);

 private:
  // True when list does not hold object yet (same real object); then appends it.
  static bool _firstTime(std::vector<KivDOMNode> &list, KivDOMNode const &object);

  std::vector<KivDOMNode> _actedServices;  // services that had doKivActions (0)
  std::vector<KivDOMNode> _appliedOrders;  // "SubscriberOrder" children handed on
};

#endif
