// A test fixture with the process tables, the factory, the tag dictionary
// with its built-in tables and the node classes registered (with a default
// document), as start-up leaves them, and a new document `doc` made by the
// factory.
#ifndef KIV_TEST_DOM_TEST_H
#define KIV_TEST_DOM_TEST_H

#include <KivDOMDocument.h>
#include <KivDOMNode.h>
#include <KivFactory.h>
#include <KivString.h>

#include "support/StringText.h"
#include "support/TagDictionaryTest.h"
#include "xml/KivDOMInternals.h"

class DOMTest : public TagDictionaryTest {
 protected:
  void SetUp() override {
    TagDictionaryTest::SetUp();
    kivDOMClassesRegister();
    ASSERT_EQ(KivFactory::haveDefaultDoc(), 1);
    doc = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
    ASSERT_NE(doc.getRealObj(), nullptr);
  }
  void TearDown() override {
    doc = KivDOMDocument();
    TagDictionaryTest::TearDown();
  }
  KivDOMDocument doc;
};

#endif
