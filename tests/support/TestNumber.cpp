/*
 * Implements a number object whose equality goes through valueOf, and counts destructions in an
 * atomic that needs no ordering with other data.
 */
#include "support/TestNumber.h"

std::atomic<int> TestNumber::destroyed{0};

TestNumber::~TestNumber() { destroyed.fetch_add(1, std::memory_order_relaxed); }

int TestNumber::equals(KivObject const &other) { return valueOf(other) == value; }

KivObject number(int v) { return KivObject(new TestNumber(v)); }

int valueOf(KivObject const &h) {
  TestNumber *n = dynamic_cast<TestNumber *>(h.getRealKivObj());
  return n ? n->value : -1;
}
