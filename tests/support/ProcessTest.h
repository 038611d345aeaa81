// A test fixture with the process tables, the factory and the process
// context started (thread table, work semaphore), as start-up leaves them;
// TearDown shuts the context down the way the library's last stop does.
#ifndef KIV_TEST_PROCESS_TEST_H
#define KIV_TEST_PROCESS_TEST_H

#include <KivFactory.h>
#include <KivProcess.h>
#include <gtest/gtest.h>

#include "core/KivGlobals.h"

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KivGlobalsInit();
    KivFactory::init();
    KivProcess::init();
  }
  void TearDown() override {
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
};

#endif
