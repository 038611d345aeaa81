// Objects made by name through any object, and an object's service name:
// the object model's look-ups through the factory and the tag dictionary.
#include <KivFactory.h>
#include <KivObject.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <gtest/gtest.h>

#include "support/TagDictionaryTest.h"

namespace {

class Named : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new Named()); }
  long getClassID() override { return 0x40702; }
};

using ObjectByName = TagDictionaryTest;

TEST_F(ObjectByName, CreatesTheClassThatTheNameNumbers) {
  KivString name("A class of this test");
  long tag = KivProcess::nameToTag(name);
  ASSERT_NE(tag, 0);
  KivFactory::registerInternalClass(tag, new KivObject(), new Named());

  KivObject any(new KivRObject());
  KivObject made = any.getObject(name);
  ASSERT_NE(made.getRealObj(), nullptr);
  EXPECT_NE(dynamic_cast<Named *>(made.getRealKivObj()), nullptr);
  EXPECT_NE(any.getObject(name, 7).getRealObj(), nullptr);

  // A name that numbers no registered class gives nothing.
  EXPECT_EQ(any.getObject(KivString("Nothing registered here")).getRealObj(), nullptr);
  // The empty handle answers empty.
  EXPECT_EQ(KivObject().getObject(name).getRealObj(), nullptr);
}

TEST_F(ObjectByName, ObjectIdIsTheNameOfItsService) {
  KivObject owned(new KivRObject());
  EXPECT_EQ(owned.getObjectId().length(), 0);  // no service
  long service = KivProcess::nameToTag(KivString("SomeService"));
  owned.setService(service);
  EXPECT_TRUE(owned.getObjectId().equals(KivString("SomeService")));
}

}  // namespace
