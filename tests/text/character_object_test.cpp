// The boxed character: KivCharacter handles on KivRCharacter objects.
#include <KivCharacter.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include "text/KivRCharacter.h"

namespace {

// Gives null for an empty handle or an object of another class. The pointer is borrowed: a handle
// must keep the object alive while it is used.
KivRCharacter *realOf(KivObject const &h) {
  return dynamic_cast<KivRCharacter *>(h.getRealKivObj());
}

}  // namespace

TEST(CharacterObject, NewInstanceHoldsZeroAndCreatesAnother) {
  KivRCharacter *real = new KivRCharacter();
  KivCharacter h(real);
  EXPECT_EQ(real->value(), 0);
  real->setValue(0x41);

  KivObject other = h.createAnother();
  KivRCharacter *made = realOf(other);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, real);
  EXPECT_EQ(made->value(), 0);  // a default instance, not a copy
  EXPECT_EQ(real->value(), 0x41);
}

// Even the object itself and a second handle on it get 0 from equals. Only the operator tells that
// two handles share an object.
TEST(CharacterObject, EqualsAnswersZero) {
  KivRCharacter *real = new KivRCharacter();
  KivCharacter h(real);
  KivCharacter same(h);
  EXPECT_EQ(h.equals(h), 0);
  EXPECT_EQ(h.equals(same), 0);
  EXPECT_EQ(h.equals(h.createAnother()), 0);
  EXPECT_TRUE(h == same);  // identity is the handle layer's operator
}

TEST(CharacterObject, HandlesShareAndReleaseTheObject) {
  KivCharacter outer;
  {
    KivCharacter h(new KivRCharacter());
    realOf(h)->setValue(7);
    // The object passes through a base-class handle and back. After the scope ends, outer is the
    // one handle left to keep it alive.
    KivObject base(h);
    outer = KivCharacter(base);
  }
  ASSERT_NE(realOf(outer), nullptr);
  EXPECT_EQ(realOf(outer)->value(), 7);

  // newBridge makes a heap handle of the same class on the same object. freeBridge ends that
  // handle alone, so outer still reads 7 afterwards.
  KivObject *heap = outer.newBridge();
  ASSERT_NE(heap, nullptr);
  EXPECT_NE(dynamic_cast<KivCharacter *>(heap), nullptr);
  EXPECT_EQ(realOf(*heap), realOf(outer));
  heap->freeBridge();
  EXPECT_EQ(realOf(outer)->value(), 7);
}

// Without a real object, equals gives 0 and createAnother gives another empty handle.
TEST(CharacterObject, EmptyHandleAnswersEmptyResults) {
  KivCharacter empty;
  EXPECT_EQ(empty.getRealKivObj(), nullptr);
  EXPECT_EQ(empty.equals(empty), 0);
  EXPECT_EQ(empty.createAnother().getRealKivObj(), nullptr);
  // The static members stay usable through the handle class.
  EXPECT_EQ(KivCharacter::toUpperCase('a'), 'A');
}

// The stored value is printed as a signed number, so 0x41 gives "65" and not "A".
TEST(CharacterObject, ToStringPrintsTheValueInDecimal) {
  KivRCharacter *real = new KivRCharacter();
  KivCharacter h(real);
  EXPECT_TRUE(h.toString().equals(KivString("0")));
  real->setValue(0x41);
  EXPECT_TRUE(h.toString().equals(KivString("65")));
  real->setValue(-3);
  EXPECT_TRUE(h.toString().equals(KivString("-3")));
}
