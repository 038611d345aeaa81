// The channel stream shared by a writer and a reader thread.
#include <KivFactory.h>
#include <KivIPC.h>
#include <KivProcess.h>
#include <gtest/gtest.h>

#include <thread>

#include "net/IpcTest.h"

namespace {

class Ipc : public IpcTest {};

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
