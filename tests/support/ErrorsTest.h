// A test fixture for registered errors and error stacks: the node classes
// (DOMTest), the ordered-set class that holds registered errors, and the
// process context started; TearDown ends it as the library's last stop does.
#ifndef KIV_TEST_ERRORS_TEST_H
#define KIV_TEST_ERRORS_TEST_H

#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>

#include "collections/KivROrderedSet.h"
#include "support/DOMTest.h"

class ErrorsTest : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(),
                                      new KivROrderedSet());
    KivProcess::init();
  }
  void TearDown() override {
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    KivFactory::unregisterClass(kivClassOrderedSet);
    DOMTest::TearDown();
  }
};

#endif
