// A fixture for the service tests: the node, event, list, stream and
// service classes registered, the process context and the dispatcher
// started, and a configuration made from text (a trusted parse, as the
// configuration's own load does) whose "Services" element the process
// context finds. The echo service library (libkivecho.so, beside the test
// programs) is reached through its probes.
#ifndef KIV_TEST_SERVICES_SERVICE_TEST_H
#define KIV_TEST_SERVICES_SERVICE_TEST_H

#include <KivBinary.h>
#include <KivConfiguration.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivXMLParser.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/KivROrderedSet.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "io/KivIOInternals.h"
#include "services/KivServiceInternals.h"
#include "support/DOMTest.h"
#include "xml/KivRXMLParser.h"

inline std::string echoPath() { return std::string(KIV_TEST_SERVICES_DIR) + "/libkivecho.so"; }

// A probe of the echo library (loaded by a service first); -1 when the
// library or the probe is not there.
inline long echoProbe(char const *name) {
  void *module = dlopen(echoPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return -1;
  void *probe = dlsym(module, name);
  long value = probe != nullptr ? reinterpret_cast<long (*)()>(probe)() : -1;
  dlclose(module);
  return value;
}

inline void echoReset() {
  void *module = dlopen(echoPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return;
  void *reset = dlsym(module, "EchoReset");
  if (reset != nullptr) reinterpret_cast<void (*)()>(reset)();
  dlclose(module);
}

class ServiceTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    kivEventClassesRegister();
    kivListClassesRegister();
    kivStreamClassesRegister();
    kivServiceClassesRegister();
    KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(),
                                      new KivROrderedSet());
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(), newDispatcher());
    KivProcess::init();
    KivDispatcher::init();
    echoReset();
  }
  void TearDown() override {
    KivProcess::setConfiguration(KivConfiguration());
    KivDispatcher::destroy();
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    kivServiceRecordsFree();
    DOMTest::TearDown();
  }

  // The prototype of the process dispatcher.
  virtual KivRDispatcher *newDispatcher() { return new KivRDispatcher(); }

  // The document element of xml, parsed trusted with the given flags
  // (setKivActions when kivActions); empty on error.
  KivDOMElement parse(std::string const &xml, bool kivActions = false) {
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    KivRXMLParser *real = kivDOMReal<KivRXMLParser>(parser);
    if (real == nullptr) return KivDOMElement();
    real->_setTrusted(1);
    if (kivActions) parser.setKivActions();
    KivBinary in(KivFactory::getObjectStatic(kivClassBinary, 0L));
    std::vector<signed char> bytes(xml.begin(), xml.end());
    in.write(bytes.data(), 0, static_cast<long>(bytes.size()));
    in.close();
    KivDOMDocument d = parser.buildObjects(in);
    return d.getRealObj() != nullptr ? d.getDocumentElement() : KivDOMElement();
  }

  // Makes <Config><Services dt="Services">services</Services></Config> the
  // process configuration; answers its services.
  KivServices configure(std::string const &services, bool kivActions = false) {
    KivDOMElement root =
        parse("<Config><Services dt=\"Services\">" + services + "</Services></Config>", kivActions);
    EXPECT_NE(root.getRealObj(), nullptr);
    KivProcess::setConfiguration(KivConfiguration(root));
    KivServices list = KivProcess::getServices();
    EXPECT_NE(list.getRealObj(), nullptr);
    return list;
  }

  static long tag(char const *name) { return KivProcess::nameToTag(KivString(name)); }
  KivService service(char const *name) { return KivProcess::getServiceFromID(tag(name)); }

  // <Library> text naming the echo library by its full path.
  static std::string echoLibrary() { return "<Library>" + echoPath() + "</Library>"; }

  // An event of action owned by the service named owner, with an object
  // (owned by it too).
  KivEvent eventFor(char const *action, char const *owner) {
    KivDOMElement object = doc.createElement(KivString("Note"));
    object.setService(tag(owner));
    KivEvent event(KivString(action), object);
    return event;
  }
};

#endif
