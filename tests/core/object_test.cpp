// Handles, real objects, the bridge machinery and the generated bridges.
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivIOStream.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include "core/KivObjectInternals.h"
#include "object_test_classes.h"
#include "support/EmptyBridges.h"

namespace {

int32_t countOf(KivObject const &h) { return KivObjectInternals::count(h.getRealKivObj()); }

// A real object that reports its destruction.
struct Tracked : KivRObject {
  explicit Tracked(int *gone) : gone_(gone) {}
  ~Tracked() override { ++*gone_; }
  int *gone_;
};

// A caller's class that implements methods itself (isBridge 0): handles made
// on it target it and call its methods.
struct CallerObject : KivObject {
  int isBridge() const override { return 0; }
  long getClassID() const override { return 0x7F0FF; }
};

struct CallerCounter : KivTestCounter {
  int isBridge() const override { return 0; }
  long value() const override { return 77; }
};

// A caller's aggregating class: its handle is the outer handle of its object.
struct Aggregate : KivObject {
  explicit Aggregate(int *destroyed)
      : KivObject((KivDummy *)0, (KivDummy *)kivClassObject), d(destroyed) {}
  void _destroy() override { ++*d; }
  int *d;
};

}  // namespace

TEST(ObjectHandles, EmptyRealAndCopies) {
  KivObject a;
  EXPECT_TRUE(a == 0);
  EXPECT_TRUE(0 == a);
  EXPECT_EQ(a.getRealKivObj(), nullptr);

  KivObject b(new KivRObject);
  EXPECT_TRUE(b != 0);
  EXPECT_EQ(b.getClassID(), kivClassObject);
  EXPECT_EQ(b.isOfType(kivClassObject), 1);
  EXPECT_EQ(b.isOfType(kivClassDomElement), 0);
  EXPECT_EQ(countOf(b), 1);

  KivObject c(b);
  EXPECT_TRUE(c == b);
  EXPECT_EQ(countOf(b), 2);
  KivObject &same = b;
  b = same;
  EXPECT_EQ(countOf(b), 2);
  c = a;
  EXPECT_TRUE(c == 0);
  EXPECT_EQ(countOf(b), 1);

  KivObject other = b.createAnother();
  EXPECT_TRUE(other != 0);
  EXPECT_TRUE(other != b);
  EXPECT_EQ(other.equals(b), 0);
  EXPECT_EQ(other.getClassID(), kivClassObject);

  // A handle made from a handle's address shares its target; from an empty
  // handle it is empty.
  KivObject viaAddress(&b);
  EXPECT_TRUE(viaAddress == b);
  EXPECT_EQ(viaAddress.getRealObj(), b.getRealObj());
  KivObject fromEmpty(&a);
  EXPECT_TRUE(fromEmpty == 0);
  EXPECT_TRUE(b == b.getRealObj());
  EXPECT_TRUE(b == static_cast<KivBridgeToObject *>(&viaAddress));
}

TEST(ObjectHandles, LastReleaseDeletesOnce) {
  int gone = 0;
  {
    KivObject h(new Tracked(&gone));
    KivObject copy = h;
    KivObject assigned;
    assigned = copy;
    KivObject *heap = h.newBridge();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(countOf(h), 4);
    heap->freeBridge();
    EXPECT_EQ(countOf(h), 3);
    // Reassigning releases the old target.
    copy = KivObject(new KivRObject);
    EXPECT_EQ(countOf(h), 2);
    EXPECT_EQ(gone, 0);
  }
  EXPECT_EQ(gone, 1);

  KivObject *fresh = KivObject::newObject();
  EXPECT_TRUE(*fresh == 0);
  fresh->freeBridge();
}

TEST(ObjectHandles, CallerObjectsAndChains) {
  // A caller's handle with an empty target: a handle on it compares equal to 0.
  CallerObject *empty = new CallerObject;
  {
    KivObject h(empty);
    EXPECT_EQ(h.getRealObj(), empty);
    EXPECT_TRUE(h == 0);
    EXPECT_EQ(h.getClassID(), 0x7F0FF);  // the caller's own method
  }

  // A chain: handle -> caller's handle -> real object; identity holds.
  CallerObject *caller = new CallerObject;
  static_cast<KivObject &>(*caller) = KivObject(new KivRObject);
  caller->addRef();  // the test's own reference
  {
    KivObject h(caller);
    KivObject direct(caller->getRealKivObj());
    EXPECT_TRUE(h == direct);
    EXPECT_EQ(h.getRealKivObj(), direct.getRealKivObj());
    // A loop is refused: the caller's handle cannot target a handle that
    // targets it.
    static_cast<KivObject &>(*caller) = h;
    EXPECT_TRUE(*caller == 0);
    EXPECT_TRUE(h == 0);
    EXPECT_EQ(h.getRealObj(), caller);
  }
  caller->release();
}

// Each flag's test, setter and clearer answer its value (1 for publishing, 2
// for asynchronous interest) while it is set, else 0; the setters answer the
// old state.
TEST(ObjectFlagsAndState, FlagsAnswerTheirOldValue) {
  struct FlagCase {
    char const *name;
    int (KivObject::*has)() const;
    int (KivObject::*enable)() const;
    int (KivObject::*disable)() const;
    int value;
    int initially;
  } const flags[] = {
      {"publish", &KivObject::shouldPublish, &KivObject::enablePublish, &KivObject::disablePublish,
       1, 1},
      {"asynchronous", &KivObject::hasAsyncronousInterest, &KivObject::enableAsyncronous,
       &KivObject::disableAsyncronous, 2, 0},
  };
  for (FlagCase const &f : flags) {
    SCOPED_TRACE(f.name);
    KivObject o(new KivRObject);
    EXPECT_EQ((o.*f.has)(), f.initially);
    EXPECT_EQ((o.*f.disable)(), f.initially);
    EXPECT_EQ((o.*f.has)(), 0);
    EXPECT_EQ((o.*f.disable)(), 0);
    EXPECT_EQ((o.*f.enable)(), 0);
    EXPECT_EQ((o.*f.has)(), f.value);
    EXPECT_EQ((o.*f.enable)(), f.value);
    for (FlagCase const &other : flags) {  // the other flag keeps its state
      if (&other != &f) {
        EXPECT_EQ((o.*other.has)(), other.initially);
      }
    }
  }
}

TEST(ObjectFlagsAndState, ServiceTextAndLock) {
  KivObject o(new KivRObject);
  EXPECT_TRUE(o.toString().equals(KivString("KivRObject")));
  EXPECT_TRUE(KivObject().toString() == 0);
  o.setService(0x40123);
  EXPECT_EQ(o.getService(), 0x40123);
  EXPECT_EQ(o.getOuterClassID(), kivClassObject);
  EXPECT_EQ(o.getKivClassID(), kivClassObject);
  EXPECT_EQ(o.lock(5000), 1);
  o.unlock();
}

TEST(ObjectFlagsAndState, CreationByClassID) {
  KivObject o(new KivRObject);
  o.setService(0x40077);
  KivObject made = o.getObject(kivClassObject);
  ASSERT_TRUE(made != 0);
  EXPECT_TRUE(made != o);
  EXPECT_EQ(made.getService(), 0x40077);
  EXPECT_TRUE(o.getObject(0x40010L) == 0);
  EXPECT_TRUE(o.getObject(kivClassObject, 9L) != 0);

  // The factory replaces the hook; null restores the built-in one.
  static long seen = 0;
  KivCreateByClassIDFunc previous =
      kivObjectSetCreateHook([](long classID, long, long serviceID) -> KivObject {
        seen = classID;
        KivObject r(new KivRTestCounter);
        r.setService(serviceID);
        return r;
      });
  EXPECT_NE(previous, nullptr);
  KivObject counter = o.getObject(0x7F001L);
  EXPECT_EQ(seen, 0x7F001);
  EXPECT_EQ(KivTestCounter(counter).increment(3), 3);
  EXPECT_EQ(counter.getService(), 0x40077);
  kivObjectSetCreateHook(nullptr);
  EXPECT_TRUE(o.getObject(0x7F001L) == 0);

  // The stream content of a base object is empty.
  EXPECT_TRUE(o.getContent() == 0);
  KivDOMElement e;
  EXPECT_TRUE(o.getContent(e) == 0);
}

// ---------------------------------------------------------------------------
// Every bridge of a list, called with each kind of target that must give the
// empty result (support/EmptyBridges.h).

TEST(ObjectBridges, EmptyTargetsGiveEmptyResults) {
  KivBridgeToObject *target = nullptr;
  KivObject_BRIDGES(EMPTY_CHECK, KivObject_CLASS)
      KivTestCounter_BRIDGES(EMPTY_CHECK, KivTestCounter_CLASS)
          KivTestDerived_BRIDGES(EMPTY_CHECK, KivTestDerived_CLASS)

      // Handle methods on empty handles.
      KivObject none;
  EXPECT_TRUE(none.createAnother() == 0);
  EXPECT_EQ(none.getClassID(), 0);
  EXPECT_EQ(none.lockSoft(), 0);
  KivTestCounter counter;
  EXPECT_EQ(counter.increment(1), 0);
  EXPECT_TRUE(counter.self() == 0);
}

TEST(ObjectBridges, WrongClassTargetsGiveEmptyResults) {
  // A real object of another class: a plain object, and a base-class
  // object for the derived class's bridges.
  KivObject plain(new KivRObject);
  KivBridgeToObject *target = plain.getRealObj();
  KivTestCounter_BRIDGES(EMPTY_CHECK, KivTestCounter_CLASS)
      KivTestDerived_BRIDGES(EMPTY_CHECK, KivTestDerived_CLASS)
          KivTestCounter asCounter(plain);  // no class check at construction
  EXPECT_EQ(asCounter.increment(5), 0);

  KivObject base(new KivRTestCounter);
  target = base.getRealObj();
  KivTestDerived_BRIDGES(EMPTY_CHECK, KivTestDerived_CLASS)
      EXPECT_EQ(KivTestCounter(base).increment(2), 2);

  // A caller's handle of another class.
  CallerObject *caller = new CallerObject;
  caller->addRef();
  target = caller;
  KivTestCounter_BRIDGES(EMPTY_CHECK, KivTestCounter_CLASS) caller->release();
}

TEST(ObjectBridges, DerivedObjectsAndCallerHandles) {
  KivTestDerived derived(new KivRTestDerived);
  EXPECT_EQ(derived.increment(4), 4);  // the base class's bridge accepts it
  EXPECT_EQ(derived.depth(), 2);
  EXPECT_EQ(derived.half(), 2.0);
  EXPECT_EQ(derived.unit(), 'u');
  EXPECT_TRUE(derived.self() == derived);
  derived.reset();
  EXPECT_EQ(derived.value(), 1000);                  // its own bridge
  EXPECT_EQ(KivTestCounter(derived).value(), 1000);  // virtual in the real class
  EXPECT_EQ(bridgeKivRTestCounter_value(derived.getRealObj()), 1000);
  EXPECT_EQ(derived.getActualClassID(), 0x7F002);
  EXPECT_EQ(KivTestDerived::getStaticClassID(), 0x7F002);
  EXPECT_EQ(derived.getRealKivObj()->getClassID(), 0x7F002);
  KivObject *copy = derived.newBridge();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getActualClassID(), 0x7F002);
  EXPECT_TRUE(*copy == derived);
  copy->freeBridge();

  // A handle on a caller's counter calls the caller's methods.
  CallerCounter *caller = new CallerCounter;
  caller->addRef();
  {
    KivTestCounter h(caller);
    EXPECT_EQ(h.value(), 77);
    EXPECT_EQ(h.increment(1), 0);  // not overridden: its own empty target
    KivTestDerived wrong(caller);
    EXPECT_EQ(wrong.depth(), 0);
  }
  caller->release();
}

TEST(ObjectLocks, CreatorWorksUnlocked) {
  KivTestCounter c(new KivRTestCounter);
  KivRObject *r = c.getRealKivObj();
  EXPECT_EQ(c.lockSoft(), 0);
  EXPECT_EQ(c.increment(1), 1);
  c.unlockSoft();
  EXPECT_EQ(c.lock(), 1);
  EXPECT_EQ(c.nestedIncrement(2), 3);
  c.unlock();
  c.threadSafeMethodBegin();
  c.threadSafeMethodEnd();
  // An unmatched end releases nothing.
  c.unlock();
  c.threadSafeMethodEnd();
  for (int i = 0; i < 1000; ++i) c.increment(1);
  EXPECT_EQ(c.value(), 1003);
  EXPECT_FALSE(KivObjectInternals::hasLock(r));
  EXPECT_FALSE(KivObjectInternals::shared(r));
  EXPECT_EQ(KivObjectInternals::sectionDepth(r), 0u);
}

TEST(ObjectAggregation, OuterHandleProtocol) {
  int destroyed = 0;
  Aggregate *outer = new Aggregate(&destroyed);
  KivRObject *r = outer->getRealKivObj();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->getRealOuterObj(), outer);
  EXPECT_EQ(KivObjectInternals::count(r), 1);
  EXPECT_EQ(KivObjectInternals::ownCount(outer), 0);
  {
    KivObject copy(*outer);
    EXPECT_EQ(KivObjectInternals::count(r), 2);
    EXPECT_EQ(destroyed, 0);
  }
  // The last other handle went while nothing referenced the outer handle.
  EXPECT_EQ(destroyed, 1);

  // An outer handle that other handles target: the last of them lets it
  // go, with its object.
  destroyed = 0;
  struct CallerAggregate : Aggregate {
    using Aggregate::Aggregate;
    int isBridge() const override { return 0; }
  };
  CallerAggregate *shared = new CallerAggregate(&destroyed);
  {
    KivObject viaOuter(shared);
    EXPECT_EQ(KivObjectInternals::ownCount(shared), 1);
    KivObject other(shared->getRealKivObj());
    EXPECT_EQ(KivObjectInternals::count(shared->getRealKivObj()), 2);
  }
  EXPECT_EQ(destroyed, 1);

  // Unknown class: an empty handle, no object.
  KivObject *unknown = new KivObject((KivDummy *)0, (KivDummy *)0x7ABCD);
  EXPECT_TRUE(*unknown == 0);
  unknown->freeBridge();
}
