// A real object carrying a number, for the tests of containers: equals
// compares numbers, and the class counts its instances destroyed.
#ifndef KIV_TEST_TEST_NUMBER_H
#define KIV_TEST_TEST_NUMBER_H

#include <KivObject.h>

#include <atomic>

class TestNumber : public KivRObject {
 public:
  explicit TestNumber(int v) : value(v) {}
  ~TestNumber() override;
  // 1 when other is a TestNumber of the same value.
  int equals(KivObject const &other) override;

  int const value;
  // Instances destroyed (from any thread) since the count was last set.
  static std::atomic<int> destroyed;
};

// A new handle on a new TestNumber.
KivObject number(int v);
// The number of a handle on a TestNumber, else -1.
int valueOf(KivObject const &h);

#endif
