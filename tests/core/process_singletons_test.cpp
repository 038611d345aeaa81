// The process context's singletons: made once on first use, copied under
// their locks, cleared in the shut-down order, made again only after the
// next start.
#include <KivArray.h>
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivService.h>
#include <KivServices.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "collections/KivRArray.h"
#include "core/KivGlobals.h"
#include "core/KivSlots.h"
#include "support/DOMTest.h"
#include "support/LogCapture.h"
#include "xml/KivRDOMElement.h"

namespace {

// A services element: an element whose class is the services class.
class TestServices : public KivRDOMElement {
 public:
  long getClassID() override { return kivClassServices; }
  // It answers for the services class and for the base's classes, so the object passes both as
  // services and as an ordinary element.
  int isOfType(long classID) override {
    return classID == kivClassServices || KivRDOMElement::isOfType(classID);
  }
  // Without this override the base would decide what is made, and the new object could lose the
  // services class.
  KivObject createAnother() override { return KivObject(new TestServices()); }
};

class Singletons : public DOMTest {
 protected:
  // The classes are registered before init, so they are known by the time a getter first makes its
  // singleton.
  void SetUp() override {
    DOMTest::SetUp();
    // Plain elements stand for the configuration and the dispatcher.
    KivFactory::registerInternalClass(kivClassConfiguration, new KivConfiguration(),
                                      new KivRDOMElement());
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new KivRDOMElement());
    KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
    KivProcess::init();
  }
  void TearDown() override {
    // The context goes first, while the classes of the singletons it releases are still
    // registered.
    KivProcess::destroy();
    for (long id : {kivClassConfiguration, kivClassDispatcher, kivClassArray})
      KivFactory::unregisterClass(id);
    DOMTest::TearDown();
  }
  // Looks into the slot directly, because getConfiguration would make a configuration and so spoil
  // the answer.
  static bool configurationStored() {
    return KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotConfiguration) != 0;
  }
  static KivDOMElement element(char const *name) {
    KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
    e.setNodeName(KivString(name));
    return e;
  }
};

TEST_F(Singletons, MadeOnceOnFirstUse) {
  KivConfiguration c = KivProcess::getConfiguration();
  ASSERT_NE(c.getRealObj(), nullptr);
  // A second call must give back the stored object and not a new one.
  EXPECT_EQ(KivProcess::getConfiguration(), c);
  KivDispatcher d = KivProcess::getDispatcher();
  ASSERT_NE(d.getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::getDispatcher(), d);
  KivArray zones = KivProcess::getTimezones();
  ASSERT_NE(zones.getRealObj(), nullptr);
  EXPECT_EQ(KivProcess::getTimezones(), zones);
}

TEST_F(Singletons, SetConfigurationReplacesAndClears) {
  KivConfiguration mine(element("Configuration"));
  KivProcess::setConfiguration(mine);
  EXPECT_EQ(KivProcess::getConfiguration(), mine);
  // An empty handle clears the slot, and the next getConfiguration makes a fresh object. Since
  // mine is still held, the two cannot share an address.
  KivProcess::setConfiguration(KivConfiguration());
  EXPECT_FALSE(configurationStored());
  KivConfiguration made = KivProcess::getConfiguration();
  EXPECT_NE(made.getRealObj(), nullptr);
  EXPECT_NE(made, mine);
}

TEST_F(Singletons, ServicesAndTimezoneComeFromTheConfiguration) {
  // Without a configuration: empty, and none is made.
  EXPECT_EQ(KivProcess::getServices().getRealObj(), nullptr);
  // Both getters only read what is stored. If one of them called getConfiguration, the slot would
  // be filled and the next check would fail.
  EXPECT_EQ(KivProcess::getTimezone().getRealObj(), nullptr);
  EXPECT_FALSE(configurationStored());

  KivConfiguration c(element("Configuration"));
  KivDOMElement zone = element("Timezone");
  c.appendChild(zone);
  KivDOMElement services(KivObject(new TestServices()));
  // The object is built directly and gets no name, so its node ID is set by hand to the one for
  // services.
  services.setNodeID(kivClassServices);
  KivDOMElement service = element("MySvc");
  services.appendChild(service);
  c.appendChild(services);
  KivProcess::setConfiguration(c);

  EXPECT_EQ(KivProcess::getTimezone(), zone);
  EXPECT_EQ(KivProcess::getServices(), services);
  // A service is found by the tag of its element name, here a child of the services element.
  EXPECT_EQ(KivProcess::getServiceFromID(KivProcess::nameToTag(KivString("MySvc"))), service);
  EXPECT_EQ(KivProcess::getServiceFromID(KivProcess::nameToTag(KivString("NoSvc"))).getRealObj(),
            nullptr);
}

TEST_F(Singletons, AServicesChildOfAnotherClassIsRefused) {
  KivConfiguration c(element("Configuration"));
  // The child has the expected name but is a plain element of another class, so getServices logs
  // it and answers empty.
  c.appendChild(element("Services"));
  KivProcess::setConfiguration(c);
  LogCapture capture;
  EXPECT_EQ(KivProcess::getServices().getRealObj(), nullptr);
  EXPECT_TRUE(capture.contains("Invalid \"Services\" node in KIV configuration"));
}

TEST_F(Singletons, ShutDownOrder) {
  // The three getters are called first so that their slots are filled; otherwise the checks for
  // empty slots would prove nothing.
  KivConfiguration c = KivProcess::getConfiguration();
  KivDispatcher d = KivProcess::getDispatcher();
  KivArray zones = KivProcess::getTimezones();
  KivProcess::notifyKivDestroy();
  // The dispatcher goes; the configuration and the time zones stay.
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotDispatcher), 0u);
  EXPECT_EQ(KivProcess::getDispatcher().getRealObj(), nullptr);  // not made again
  // After the announcement the getters still hand out what is stored, though a missing dispatcher
  // is no longer made.
  EXPECT_EQ(KivProcess::getConfiguration(), c);
  EXPECT_EQ(KivProcess::getTimezones(), zones);
  KivProcess::destroy();
  // The last destroy clears the configuration and the time zones. The getter below answers empty
  // and does not make a new one, so a late caller cannot leave an object behind after shut-down.
  EXPECT_FALSE(configurationStored());
  EXPECT_EQ(KivProcess::getConfiguration().getRealObj(), nullptr);
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotTimezones), 0u);
  // Allows singletons to be made again, and gives the fixture's TearDown a start to match its
  // destroy.
  KivProcess::init();
  EXPECT_NE(KivProcess::getConfiguration().getRealObj(), nullptr);
}

}  // namespace
