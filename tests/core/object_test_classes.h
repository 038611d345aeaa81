// Classes that the object tests build with the bridge layer. The header
// also defines them: include it in one source file per test program.
#ifndef KIV_TESTS_CORE_OBJECT_TEST_CLASSES_H
#define KIV_TESTS_CORE_OBJECT_TEST_CLASSES_H

#include <KivObject.h>

#include <atomic>

// A thread-safe counter: a plain field that only the per-object lock guards.
#define KivTestCounter_CLASS (KivTestCounter, KivObject, KivRTestCounter, KivRObject, 0x7F001, SAFE)
#define KivTestCounter_BRIDGES(X, C)           \
  X(C, long, increment, (long by), (by))       \
  X(C, long, value, (), ())                    \
  X(C, KivObject, self, (), ())                \
  X(C, double, half, (), ())                   \
  X(C, unsigned short, unit, (), ())           \
  X(C, void, reset, (), ())                    \
  X(C, long, nestedIncrement, (long by), (by)) \
  X(C, long, slowIncrement, (), ())

class KivTestCounter : public KivObject {
  KIV_HANDLE_CLASS(KivTestCounter)
};
KIV_BRIDGE_DECLARE(KivTestCounter)

class KivRTestCounter : public KivRObject {
  KIV_REAL_CLASS(KivTestCounter)
 public:
  long count = 0;
};

// A class derived from the counter, with one plain method of its own.
#define KivTestDerived_CLASS \
  (KivTestDerived, KivTestCounter, KivRTestDerived, KivRTestCounter, 0x7F002, PLAIN)
// value is routed to the derived class's own bridge.
#define KivTestDerived_BRIDGES(X, C) \
  X(C, long, depth, (), ())          \
  X(C, long, value, (), ())

class KivTestDerived : public KivTestCounter {
  KIV_HANDLE_CLASS(KivTestDerived)
};
KIV_BRIDGE_DECLARE(KivTestDerived)

class KivRTestDerived : public KivRTestCounter {
  KIV_REAL_CLASS(KivTestDerived)
};

// Definitions.
inline long KivRTestCounter::increment(long by) { return count += by; }
inline long KivRTestCounter::value() { return count; }
inline KivObject KivRTestCounter::self() { return KivObject(this); }
inline double KivRTestCounter::half() { return count / 2.0; }
inline unsigned short KivRTestCounter::unit() { return 'u'; }
inline void KivRTestCounter::reset() { count = 0; }
// Calls itself through a handle: the lock is recursive, sections nest.
inline long KivRTestCounter::nestedIncrement(long by) {
  KivTestCounter me(this);
  return me.increment(by);
}
// Reads, waits a little, writes: a long window for a lost update.
inline long KivRTestCounter::slowIncrement() {
  long seen = count;
  for (volatile int i = 0; i < 20000; i = i + 1) {
  }
  return count = seen + 1;
}
inline long KivRTestDerived::depth() { return 2; }
inline long KivRTestDerived::value() { return count + 1000; }

KIV_BRIDGE_DEFINE(KivTestCounter)
KIV_BRIDGE_DEFINE(KivTestDerived)

#endif
