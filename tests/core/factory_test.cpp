#include <KivArray.h>
#include <KivFactory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include "collections/KivRArray.h"
#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"

namespace {

int gWidgetsDestroyed = 0;

// A class whose objects remember which prototype made them.
class Widget : public KivRObject {
 public:
  explicit Widget(int o) : origin(o) {}
  ~Widget() override { ++gWidgetsDestroyed; }
  KivObject createAnother() override { return KivObject(new Widget(origin)); }
  long getClassID() override { return 0x40701; }
  int origin;
};

int originOf(KivObject const &h) {
  Widget *w = dynamic_cast<Widget *>(h.getRealKivObj());
  return w ? w->origin : -1;
}

class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    KivFactory::init();
    gWidgetsDestroyed = 0;
  }
  void TearDown() override {
    kivFactorySetServiceLoader(nullptr);
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
};

TEST_F(Factory, BaseClassAndUnknownIDs) {
  KivObject base = KivFactory::getObjectStatic(kivClassObject, 0, 0L);
  ASSERT_NE(base.getRealObj(), nullptr);
  EXPECT_EQ(base.getClassID(), kivClassObject);
  EXPECT_EQ(KivFactory::getObjectStatic(0x4077F, 0, 0L).getRealObj(), nullptr);
  // Class IDs are 32-bit: the high half of a long is not part of the ID.
  EXPECT_NE(KivFactory::getObjectStatic(kivClassObject + (1L << 32), 0).getRealObj(), nullptr);
}

TEST_F(Factory, FirstRegistrationWins) {
  KivObject *first = new KivObject();
  KivObject *second = new KivObject();
  Widget *real2 = new Widget(2);
  KivFactory::registerInternalClass(0x40701, first, new Widget(1));
  KivFactory::registerInternalClass(0x40701, second, real2);
  EXPECT_EQ(second->getRealKivObj(), real2);  // the loser still gets its target
  second->freeBridge();                       // and stays the caller's
  EXPECT_EQ(originOf(KivFactory::getObjectStatic(0x40701, 0)), 1);

  KivFactory::registerClass(0x40701, 77);  // a prototype is there: nothing changes
  EXPECT_EQ(originOf(KivFactory::getObjectStatic(0x40701, 0)), 1);

  // The form that asks the real object for its class ID.
  KivObject *third = new KivObject();
  KivFactory::registerInternalClass(third, new Widget(3));
  EXPECT_EQ(originOf(third->createAnother()), 3);
  third->freeBridge();
  EXPECT_EQ(originOf(KivFactory::getObjectStatic(0x40701, 0)), 1);
}

TEST_F(Factory, CreatedObjectsBelongToTheService) {
  KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
  KivObject a = KivFactory::getObjectStatic(kivClassArray, 0, 42L);
  ASSERT_NE(a.getRealObj(), nullptr);
  EXPECT_EQ(a.getClassID(), kivClassArray);
  EXPECT_EQ(a.getService(), 42);

  KivObject owner = KivFactory::getObjectStatic(kivClassObject, 0, 9L);
  EXPECT_EQ(KivFactory::getObjectStatic(kivClassArray, owner).getService(), 9);
  KivObject none;
  EXPECT_EQ(KivFactory::getObjectStatic(kivClassArray, 0, none).getService(), 0);
  // The object model creates through the factory, for the object's service.
  KivObject made = owner.getObject(kivClassArray);
  EXPECT_EQ(made.getClassID(), kivClassArray);
  EXPECT_EQ(made.getService(), 9);
}

TEST_F(Factory, UnregisterAndDestroyFreePrototypes) {
  KivFactory::registerInternalClass(0x40701, new KivObject(), new Widget(1));
  KivFactory::registerInternalClass(0x40702, new KivObject(), new Widget(2));
  KivFactory::registerClass(0x40703, 5);
  KivFactory::unregisterClass(0x40701);
  EXPECT_EQ(gWidgetsDestroyed, 1);
  EXPECT_EQ(KivFactory::getObjectStatic(0x40701, 0).getRealObj(), nullptr);
  KivFactory::unregisterClass(0x40703);  // no prototype to free
  KivFactory::unregisterClass(0x40799);  // unknown
  EXPECT_EQ(gWidgetsDestroyed, 1);

  // A nested init and destroy keep the registry; the last destroy frees it.
  KivFactory::init();
  KivFactory::destroy();
  EXPECT_NE(originOf(KivFactory::getObjectStatic(0x40702, 0)), -1);
  KivFactory::destroy();
  EXPECT_EQ(gWidgetsDestroyed, 3);  // the prototype and the object made above
  EXPECT_EQ(KivFactory::getObjectStatic(0x40702, 0).getRealObj(), nullptr);
  EXPECT_EQ(KivFactory::getObjectStatic(kivClassObject, 0).getRealObj(), nullptr);
  KivObject *stray = new KivObject();
  KivFactory::registerInternalClass(0x40702, stray, new Widget(4));  // not stored
  stray->freeBridge();
  KivFactory::init();  // for TearDown
}

TEST_F(Factory, JavaClassPaths) {
  KivFactory::registerJavaClass(0x40700, KivString("a/b"));
  EXPECT_EQ(KivFactory::getJavaClassPath(0x40700).equals(KivString("a/b")), 1);
  EXPECT_EQ(KivFactory::getJavaClassPath(0x40704).length(), 0);
  KivFactory::registerJavaClass(0x40700, KivString("c/d"));
  EXPECT_EQ(KivFactory::getJavaClassPath(0x40700).equals(KivString("c/d")), 1);
  // A path-only class has no prototype; registering one keeps the path.
  EXPECT_EQ(KivFactory::getObjectStatic(0x40700, 0).getRealObj(), nullptr);
  KivFactory::registerInternalClass(0x40700, new KivObject(), new Widget(1));
  EXPECT_EQ(originOf(KivFactory::getObjectStatic(0x40700, 0)), 1);
  EXPECT_EQ(KivFactory::getJavaClassPath(0x40700).equals(KivString("c/d")), 1);
}

// The service loader: the service registers its class, and asks the factory
// for it from inside its own load.
int gLoads = 0;
int gCreatedInsideLoad = 0;
void registeringLoader(long serviceID) {
  ++gLoads;
  if (serviceID != 55) return;
  if (KivFactory::getObjectStatic(0x40701, 0).getRealObj() != nullptr) ++gCreatedInsideLoad;
  KivFactory::registerInternalClass(0x40701, new KivObject(), new Widget(55));
}
void idleLoader(long) { ++gLoads; }

TEST_F(Factory, ServiceClassesLoadOnFirstUse) {
  KivFactory::registerClass(0x40701, 55);
  EXPECT_EQ(KivFactory::getObjectStatic(0x40701, 0).getRealObj(), nullptr);  // no loader yet

  gLoads = 0;
  kivFactorySetServiceLoader(idleLoader);
  EXPECT_EQ(KivFactory::getObjectStatic(0x40701, 0).getRealObj(), nullptr);  // nothing registered
  EXPECT_EQ(gLoads, 1);

  gLoads = 0;
  gCreatedInsideLoad = 0;
  kivFactorySetServiceLoader(registeringLoader);
  KivObject w = KivFactory::getObjectStatic(0x40701, 0, 3L);
  EXPECT_EQ(originOf(w), 55);
  EXPECT_EQ(w.getService(), 3);
  EXPECT_EQ(gCreatedInsideLoad, 0);  // the nested ask did not load again
  EXPECT_EQ(KivFactory::getObjectStatic(0x40701, 0).getRealObj() != nullptr, true);
  EXPECT_EQ(gLoads, 1);
}

TEST_F(Factory, NewBridgeDerivedKeepsThePrototypesClass) {
  KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
  KivObject array = KivFactory::getObjectStatic(kivClassArray, 0);
  KivObject *copy = KivFactory::newBridgeDerived(&array);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<KivArray *>(copy), nullptr);
  EXPECT_EQ(copy->getRealKivObj(), array.getRealKivObj());
  KivObject const *p = copy;
  KivFactory::freeBridge(p);
  EXPECT_EQ(p, nullptr);
  KivFactory::freeBridge(p);  // null is left alone

  KivObject base = KivFactory::getObjectStatic(kivClassObject, 0);
  EXPECT_EQ(KivFactory::newBridgeDerived(&base), nullptr);  // no prototype

  KivFactory::registerClass(0x40701, 55);
  kivFactorySetServiceLoader(registeringLoader);
  KivObject w(new Widget(0));
  KivObject *derived = KivFactory::newBridgeDerived(&w);
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->getRealKivObj(), w.getRealKivObj());
  derived->freeBridge();
}

// A class implemented by deriving from a handle class.
class Gadget : public KivObject {
 public:
  int isBridge() const override { return 0; }
  long getClassID() const override { return 0x40705; }
  KivObject createAnother() const override { return KivObject(new Widget(7)); }
};

TEST_F(Factory, HandleDerivedPrototype) {
  KivObject *handle = new KivObject();
  KivFactory::registerClass(handle, new Gadget());
  EXPECT_EQ(originOf(KivFactory::getObjectStatic(0x40705, 0)), 7);
  KivFactory::unregisterClass(0x40705);  // frees the handle, and with it the gadget
}

TEST_F(Factory, FactoryHandleHasNoHeapCopies) {
  KivFactory f;
  EXPECT_EQ(f.newBridge(), nullptr);
  f.freeBridge();
  KivFactory g(f);
  g = f;
}

}  // namespace
