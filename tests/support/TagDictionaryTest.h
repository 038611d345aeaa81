// A test fixture with the process tables, the factory and the process tag
// dictionary holding the eight built-in tables, as start-up leaves them.
#ifndef KIV_TEST_TAG_DICTIONARY_TEST_H
#define KIV_TEST_TAG_DICTIONARY_TEST_H

#include <KivFactory.h>
#include <KivTagManager.h>
#include <gtest/gtest.h>

#include "core/KivGlobals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

class TagDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    KivFactory::init();
    kivTagClassesRegister();
    ASSERT_EQ(kivTagTablesLoad(), 8);
  }
  void TearDown() override {
    kivProcessTagsSet(KivTagManager());
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
};

#endif
