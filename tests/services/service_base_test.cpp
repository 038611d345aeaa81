// The service records of service libraries (KivServiceBase).
#include <KivProcess.h>
#include <KivServiceBase.h>
#include <gtest/gtest.h>

#include "services/KivServiceInternals.h"
#include "support/ProcessTest.h"

namespace {

class ServiceRecords : public ProcessTest {
 protected:
  void TearDown() override {
    kivServiceRecordsFree();
    ProcessTest::TearDown();
  }
};

TEST_F(ServiceRecords, FirstInitAnswersOneAndLeavesAZeroedRecord) {
  EXPECT_EQ(KivServiceBase_ServiceInit(77), 1);
  KivServiceBase_UserData *record = KivServiceBase_getUserData(77);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->initialised, 0);
  EXPECT_EQ(record->refCount, 0);
  EXPECT_EQ(KivServiceBase_ServiceInit(77), 1);
  EXPECT_EQ(KivServiceBase_getUserData(77), record);  // the same record
  EXPECT_EQ(KivProcess::getSystemData(77), record);
  // Once the service library has counted itself in, not a first init.
  record->refCount = 1;
  EXPECT_EQ(KivServiceBase_ServiceInit(77), 0);
  record->refCount = 0;
  record->initialised = 1;
  EXPECT_EQ(KivServiceBase_ServiceInit(77), 0);
}

TEST_F(ServiceRecords, DestroyCountsDownToZeroAndStaysThere) {
  KivServiceBase_UserData *record = KivServiceBase_getUserData(78);
  ASSERT_NE(record, nullptr);
  record->refCount = 2;
  EXPECT_EQ(KivServiceBase_ServiceDestroy(78), 0);
  EXPECT_EQ(record->refCount, 1);
  EXPECT_EQ(KivServiceBase_ServiceDestroy(78), 1);
  EXPECT_EQ(record->refCount, 0);
  EXPECT_EQ(KivServiceBase_ServiceDestroy(78), 1);
  EXPECT_EQ(record->refCount, 0);
}

TEST_F(ServiceRecords, FinalCleanUpFreesTheRecord) {
  KivServiceBase_UserData *record = KivServiceBase_getUserData(79);
  ASSERT_NE(record, nullptr);
  record->initialised = 1;
  record->refCount = 3;
  KivServiceBase_ServiceFinalCleanUp(79);
  EXPECT_EQ(KivProcess::getSystemData(79), nullptr);
  KivServiceBase_UserData *fresh = KivServiceBase_getUserData(79);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->initialised, 0);
  EXPECT_EQ(fresh->refCount, 0);
  // Without a record, one is made and freed.
  KivServiceBase_ServiceFinalCleanUp(80);
  EXPECT_EQ(KivProcess::getSystemData(80), nullptr);
}

TEST_F(ServiceRecords, ServiceIdZeroHasNoRecord) {
  EXPECT_EQ(KivServiceBase_getUserData(0), nullptr);
  EXPECT_EQ(KivServiceBase_ServiceInit(0), 1);
  EXPECT_EQ(KivServiceBase_ServiceDestroy(0), 0);
  KivServiceBase_ServiceFinalCleanUp(0);
  EXPECT_EQ(KivServiceBase_getUserData(0), nullptr);
}

TEST_F(ServiceRecords, FullTableGivesNoRecordAndKeepsNone) {
  // The keyed table holds 101 keys; once they are taken a new ID gets null
  // (and the record it could not store is freed: LeakSanitizer checks).
  long id = 1000;
  int stored = 0;
  while (stored <= 101 && KivServiceBase_getUserData(id) != nullptr) ++stored, ++id;
  EXPECT_GT(stored, 90);  // the keys that the process itself uses are few
  ASSERT_LE(stored, 101);
  EXPECT_EQ(KivProcess::getSystemData(id), nullptr);
  EXPECT_EQ(KivServiceBase_getUserData(id), nullptr);
  EXPECT_EQ(KivServiceBase_ServiceInit(id), 1);
  EXPECT_EQ(KivServiceBase_ServiceDestroy(id), 0);
  // A freed key makes room again.
  KivServiceBase_ServiceFinalCleanUp(1000);
  EXPECT_NE(KivServiceBase_getUserData(id), nullptr);
}

TEST_F(ServiceRecords, LastStopFreesWhatIsLeft) {
  ASSERT_NE(KivServiceBase_getUserData(81), nullptr);
  ASSERT_NE(KivServiceBase_getUserData(82), nullptr);
  kivServiceRecordsFree();
  EXPECT_EQ(KivProcess::getSystemData(81), nullptr);
  EXPECT_EQ(KivProcess::getSystemData(82), nullptr);
  KivServiceBase_UserData *again = KivServiceBase_getUserData(81);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->refCount, 0);
}

}  // namespace
