// A test fixture with the process tables, the factory, the tag dictionary
// with its built-in tables and the node classes registered (with a default
// document), as start-up leaves them.
#ifndef KIV_TEST_DOM_TEST_H
#define KIV_TEST_DOM_TEST_H

#include <KivFactory.h>

#include "support/TagDictionaryTest.h"
#include "xml/KivDOMInternals.h"

class DOMTest : public TagDictionaryTest {
 protected:
  void SetUp() override {
    TagDictionaryTest::SetUp();
    kivDOMClassesRegister();
    ASSERT_EQ(KivFactory::haveDefaultDoc(), 1);
  }
};

#endif
