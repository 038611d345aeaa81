// A fixture for the zone, field-set and format tests: the process context
// and the node classes started (ErrorsTest), the array and date classes
// registered, and helpers for dates, zones and rules.
#ifndef KIV_TESTS_DATETIME_DATEZONETEST_H
#define KIV_TESTS_DATETIME_DATEZONETEST_H

#include <KivArray.h>
#include <KivDate.h>
#include <KivDateFields.h>
#include <KivDateFormat.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTimeZone.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "collections/KivRArray.h"
#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "datetime/KivRDateFields.h"
#include "datetime/KivRTimeZone.h"
#include "memory/_KivMM.h"
#include "native/_KivDate.h"
#include "support/ErrorsTest.h"
#include "support/StringText.h"

class DateZoneTest : public ErrorsTest {
 protected:
  void SetUp() override {
    ErrorsTest::SetUp();
    KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
    kivDateClassesRegister();
  }

  template <class H>
  static H made(long classID) {
    return H(KivFactory::getObjectStatic(classID, 0, 0L));
  }
  static KivTimeZone newZone() { return made<KivTimeZone>(kivClassTimeZone); }
  static KivTimeZone zoneOf(long offset, char const *id = "") {
    KivTimeZone z = newZone();
    z.setOffset(offset);
    z.setID(KivString(id));
    return z;
  }
  static KivDate dateOf(char const *text) {
    KivDate d = made<KivDate>(kivClassDate);
    d.setTime(KivString(text));
    return d;
  }
  static KivDate dateAt(long long seconds) {
    KivDate d = made<KivDate>(kivClassDate);
    d.setSeconds(static_cast<long>(seconds));
    return d;
  }
  static KivMemHandle ruleOf(KivTimeZone const &z) { return kivTimeZoneRule(z); }
  // The 24 bytes of a rule.
  static _KivZoneRule bytesOf(KivMemHandle rule) {
    _KivZoneRule r;
    std::memset(&r, 0xEE, sizeof r);
    void *p = nullptr;
    if (_KivMMLock(rule, &p, __FILE__, __LINE__) == 0 && p != nullptr) {
      std::memcpy(&r, p, sizeof r);
      _KivMMUnlock(rule, __FILE__, __LINE__);
    }
    return r;
  }
  // The IDs in the process list, joined by ",".
  static std::string listed() {
    KivArray ids = KivTimeZone::getAvailableIDs();
    std::string s;
    for (long i = 0; i < ids.size(); ++i) s += (i ? "," : "") + text(KivString(ids.at(i)));
    return s;
  }
};

#endif
