// Shared by the channel stream tests: a fixture with the stream and channel
// classes registered, and new channels from the factory.
#ifndef KIV_TEST_NET_IPC_TEST_H
#define KIV_TEST_NET_IPC_TEST_H

#include <KivFactory.h>
#include <KivIPC.h>

#include "io/KivIOInternals.h"
#include "io/KivRIPC.h"
#include "support/ProcessTest.h"

class IpcTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    kivStreamClassesRegister();
    kivIpcClassRegister();
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassIPC);
    ProcessTest::TearDown();
  }
  static KivIPC newChannel() { return KivIPC(KivFactory::getObjectStatic(kivClassIPC, 0L)); }
};

#endif
