// Channels on the checking heap: every structure is a memory handle, used
// only while locked (the heap moves unlocked data behind its guard and sums
// it), and nothing is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "memory/KivDebugView.h"
#include "memory/KivMemoryOptions.h"
#include "memory/_KivMemoryTest.h"
#include "native/PipeTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Runs queues and pipes through create, open, send, receive and close while the heap checks its
// blocks, then makes sure that no report was logged. The fixture switches checking on and sets the
// guards before a channel exists, and its LogCapture collects whatever the heap reports. The test
// body closes the channels and frees the description text first and the heap last, because the
// closing of the heap is what brings blocks left behind into the log.
class ChannelsOnTheCheckingHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the names keeps test programs that run at the same time from sharing
    // these objects.
    std::string id = std::to_string(getpid());
    kivDebugViewSetNames(("/kivtest_ipcview_" + id).c_str(), ("/kivtest_ipcviewmx_" + id).c_str(),
                         ("/kivtest_ipcmpmx_" + id).c_str());
    kivMemSetChecking(1);
    ASSERT_EQ(kivMemInit(), 0);
    kivMemSetGuard(16, 0, 0, 0);  // guard on, sums on, reports logged
  }
  void TearDown() override {
    kivMemSetChecking(0);
    kivMemSetOption(KIV_MEM_OPTION_QDALLOC, 0);
  }
  LogCapture log;
};

long sendText(KivIPCHandle &h, std::string const &s, uint32_t id) {
  return _KivIPCSend(&h, 0, 0, s.data(), static_cast<uint32_t>(s.size()), nullptr, &id, 15);
}

// A failure comes back as text such as "error 5", so a failed comparison shows the code.
std::string receiveText(KivIPCHandle &h, long flags = 0, uint32_t id = 0) {
  char buffer[2048];
  uint32_t count = 0, sender = 0;
  long code = _KivIPCReceive(&h, 0, flags, buffer, sizeof buffer, &count, &sender, &id, 15);
  return code == 0 ? std::string(buffer, count) : "error " + std::to_string(code);
}

TEST_F(ChannelsOnTheCheckingHeap, QueuesAndPipesLeaveNothing) {
  for (long type : {1L, 2L}) {
    SCOPED_TRACE(type);
    KivIPCHandle creator = 0, opener = 0;
    // Mixes in the process number so that parallel runs use different descriptors.
    uintptr_t d = (static_cast<uint32_t>(getpid()) << 8) ^ 0x43000000u;
    ASSERT_EQ(_KivIPCCreate(type, 1, 2, 1, 1024, 15, "ud", 2, &d, &creator), 0);
    char ud[4];
    unsigned short length = sizeof ud;
    ASSERT_EQ(_KivIPCOpen(d, type, 15, ud, &length, &opener, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(std::string(ud, length), "ud");
    for (uint32_t id = 1; id <= 3; ++id)
      ASSERT_EQ(sendText(creator, std::string(100 * id, static_cast<char>('0' + id)), id), 0);
    // Picks the third message by its ID while two older ones wait; those must then arrive in their
    // sending order.
    EXPECT_EQ(receiveText(opener, KIV_IPC_SELECT, 3), std::string(300, '3'));
    EXPECT_EQ(receiveText(opener), std::string(100, '1'));
    EXPECT_EQ(receiveText(opener), std::string(200, '2'));
    EXPECT_EQ(_KivIPCClose(&opener, 15), 0);
    EXPECT_EQ(_KivIPCClose(&creator, 15), 0);
  }

  KivIPCHandle pipeCreator = 0, pipeOpener = 0;
  uintptr_t d = 0;
  ASSERT_EQ(_KivIPCCreate(3, 1, 2, 1, 256, -1, nullptr, 0, &d, &pipeCreator), 0);
  KivMemHandle text = 0;
  ASSERT_EQ(_KivIPCDescribe(pipeCreator, &text), 0);
  ASSERT_EQ(
      _KivIPCOpen(text, 3, -1, nullptr, nullptr, &pipeOpener, nullptr, nullptr, nullptr, nullptr),
      0);
  ASSERT_EQ(_KivIPCAttach(pipeOpener, text), 0) << "again, onto the same ends";
  ASSERT_EQ(sendText(pipeCreator, "down", 0), 0);
  EXPECT_EQ(receiveText(pipeOpener), "down");
  // The opener names the creator's ends in this process: let it forget them.
  forgetEnds(pipeOf(pipeOpener));
  EXPECT_EQ(_KivIPCClose(&pipeOpener, -1), 0);
  EXPECT_EQ(_KivIPCClose(&pipeCreator, -1), 0);
  _KivMMFree(text, __FILE__, __LINE__);

  // The streamed front() is evaluated only if the check fails, so it is not called on an empty
  // list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  QdmmClose(__FILE__, __LINE__);
  // Looks at the log again because closing the heap may have added lines for blocks that are still
  // allocated.
  EXPECT_TRUE(log.lines().empty()) << "blocks left: " << log.lines().front();
}

}  // namespace
