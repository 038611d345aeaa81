// Parameters: the class, and objects carried as tokens of the process's
// token table.
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivParameters.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "core/KivRecordToken.h"
#include "events/EventTest.h"
#include "support/StringText.h"

namespace {

class Parameters : public EventTest {};

TEST_F(Parameters, ParametersClass) {
  KivDOMElement p(KivFactory::getObjectStatic(kivClassParameters, 0, 0L));
  ASSERT_NE(p.getRealObj(), nullptr);
  EXPECT_EQ(text(p.getNodeName()), "Parameters");
  EXPECT_EQ(p.getNodeID(), kivClassParameters);
  EXPECT_EQ(p.isOfType(kivClassParameters), 1);
  EXPECT_EQ(p.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(p.getKivClassID(), kivClassObject);
  EXPECT_EQ(p.getClassID(), kivClassParameters);
}

TEST_F(Parameters, ObjectTokensResolveWhileTheObjectLives) {
  KivDOMElement p(KivFactory::getObjectStatic(kivClassParameters, 0, 0L));
  KivDOMElement copy;
  {
    KivDOMElement o = element("O");
    KivParameters::setObjectToken(p, 7, o);
    KivDOMElement child = p.get(7L);
    ASSERT_NE(child.getRealObj(), nullptr);
    EXPECT_EQ(child.getDataType(), 1);
    EXPECT_EQ(KivParameters::getObjectByToken(p, 7), o);
    copy = KivDOMElement(p.cloneNode(1));
    EXPECT_EQ(KivParameters::getObjectByToken(copy, 7), o) << "the copy carries the number";
  }
  EXPECT_EQ(KivParameters::getObjectByToken(p, 7).getRealObj(), nullptr) << "stale";
  EXPECT_EQ(KivParameters::getObjectByToken(p, 8).getRealObj(), nullptr) << "missing";
  struct Case {
    long value;
  } const cases[] = {{0}, {123456}, {0x7FFFFFF0}};
  for (Case const &c : cases) {
    p.set(9L, c.value);
    EXPECT_EQ(KivParameters::getObjectByToken(p, 9).getRealObj(), nullptr) << c.value;
  }
  int record = 0;
  uint32_t const recordToken = kivTokenPut(&record, 77u);
  p.set(10L, static_cast<long>(recordToken));
  EXPECT_EQ(KivParameters::getObjectByToken(p, 10).getRealObj(), nullptr) << "record token";
  kivTokenDrop(recordToken);
}

}  // namespace
