// The channel stream: values in and out in order, empty states that log
// nothing, the overflow past the channel's 1,024 bytes, and a writer and a
// reader thread sharing one stream.
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivProcess.h>
#include <gtest/gtest.h>

#include <thread>

#include "io/KivIOInternals.h"
#include "io/KivRIPC.h"
#include "support/LogCapture.h"
#include "support/ProcessTest.h"

namespace {

class Ipc : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    kivStreamClassesRegister();
    kivIpcClassRegister();
    log.clear();
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassIPC);
    ProcessTest::TearDown();
  }
  static KivIPC newChannel() { return KivIPC(KivFactory::getObjectStatic(kivClassIPC, 0L)); }
  LogCapture log;
};

TEST_F(Ipc, ValuesComeBackInOrderAndEmptyStatesLogNothing) {
  KivIPC ipc = newChannel();
  ASSERT_NE(ipc.getRealObj(), nullptr);
  EXPECT_EQ(ipc.isEmpty(), 1) << "never written";
  signed char buffer[16] = {};
  EXPECT_EQ(ipc.read(buffer, 0, 4), 0) << "never written: 0, not -1";

  ipc.write(1234L);
  EXPECT_EQ(ipc.isEmpty(), 0);
  EXPECT_EQ(ipc.readInt(), 1234);
  EXPECT_EQ(ipc.isEmpty(), 1);

  ipc.write(7L);
  ipc.write(9L);
  EXPECT_EQ(ipc.readInt(), 7);
  EXPECT_EQ(ipc.readInt(), 9);
  EXPECT_EQ(ipc.read(buffer, 0, 4), 0) << "written and emptied";
  EXPECT_EQ(ipc.isEmpty(), 1);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(Ipc, ReadPlacesBytesAtTheOffsetAndDeliversWhatIsThere) {
  KivIPC ipc = newChannel();
  ipc.write(static_cast<long>(0x04030201));
  signed char buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), static_cast<signed char>(-1));
  EXPECT_EQ(ipc.read(buffer, 6, 4), 4);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(buffer[i], (i >= 6 && i < 10) ? i - 5 : -1) << "byte " << i;

  // More asked than held: what is there, no more.
  ipc.write(static_cast<long>(5));
  EXPECT_EQ(ipc.read(buffer, 0, 12), 4);
  EXPECT_EQ(buffer[0], 5);
  EXPECT_EQ(ipc.read(buffer, 0, 12), 0);
}

TEST_F(Ipc, NothingWrittenPastTheChannelsRoomIsLost) {
  KivIPC ipc = newChannel();
  for (long i = 0; i < 300; ++i) ipc.write(i * 3 + 1);
  // A write larger than the whole channel waits in the overflow too.
  std::vector<signed char> large(3000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<signed char>(i * 7);
  ipc.write(large.data(), 0, static_cast<long>(large.size()));
  ipc.write(99L);
  for (long i = 0; i < 300; ++i) ASSERT_EQ(ipc.readInt(), i * 3 + 1) << i;
  std::vector<signed char> back(3000);
  EXPECT_EQ(ipc.read(back.data(), 0, 3000), 3000);
  EXPECT_EQ(back, large);
  EXPECT_EQ(ipc.isEmpty(), 0);
  EXPECT_EQ(ipc.readInt(), 99);
  EXPECT_EQ(ipc.isEmpty(), 1);
  // Once the overflow drained, writes use the channel again.
  ipc.write(5L);
  EXPECT_EQ(ipc.readInt(), 5);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(Ipc, TypesAndNullObject) {
  KivIPC ipc = newChannel();
  EXPECT_TRUE(ipc.isOfType(kivClassIPC));
  EXPECT_TRUE(ipc.isOfType(kivClassIOStream));
  EXPECT_FALSE(ipc.isOfType(kivClassString));
  EXPECT_EQ(ipc.getClassID(), kivClassIPC);
  ipc.close();
  ipc.write(3L);
  EXPECT_EQ(ipc.readInt(), 3) << "close leaves the channel";
  KivIPC none;
  EXPECT_EQ(none.isEmpty(), 0) << "the null object's uniform 0";
  signed char b[4];
  EXPECT_EQ(none.read(b, 0, 4), 0);
  none.write(1L);
}

TEST_F(Ipc, AWriterAndAReaderThreadShareOneStream) {
  KivIPC ipc = newChannel();
  constexpr long kValues = 10000;
  std::thread writer([&] {
    for (long i = 0; i < kValues; ++i) ipc.write(i);
  });
  long next = 0;
  bool inOrder = true;
  while (next < kValues) {
    if (ipc.isEmpty()) {
      std::this_thread::yield();
      continue;
    }
    long v = ipc.readInt();
    if (v != next) inOrder = false;
    ++next;
  }
  writer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ipc.isEmpty(), 1);
}

}  // namespace
