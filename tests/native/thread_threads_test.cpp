// Native thread blocks and lock semaphores.
#include <KivNative.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "native/_KivThread.h"

namespace {

using Clock = std::chrono::steady_clock;

void waitIdle() { ASSERT_TRUE(kivThreadWaitIdle(10000)) << "threads did not end"; }

// What a start routine saw, handed back to the test.
struct Seen {
  std::promise<void> started;
  std::promise<void> release;  // set by the test to let the routine end
  std::string comm;
  size_t stack = 0;
  KivThreadHandle self = 0;
  uintptr_t args[3] = {};
  bool hookRan = false;
  std::atomic<bool> hookFirst{false};
};

void recordStart(KivThreadHandle h, uintptr_t a1, uintptr_t a2, uintptr_t a3) {
  Seen *s = reinterpret_cast<Seen *>(a1);
  s->self = h;
  s->args[0] = a1;
  s->args[1] = a2;
  s->args[2] = a3;
  std::ifstream comm("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/comm");
  std::getline(comm, s->comm);
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &s->stack);
    pthread_attr_destroy(&attr);
  }
  s->started.set_value();
  s->release.get_future().wait();
}

Seen *gHookSeen = nullptr;
void hook(KivThreadHandle) {
  if (gHookSeen) gHookSeen->hookRan = true;
}

TEST(NativeThread, NoStartRoutine) {
  KivThreadHandle h = 77;
  EXPECT_EQ(_KivThreadCreate(&h, 0, "x", nullptr, nullptr, 0, 0, 0, 0), KIV_ERR_THREAD_CREATE);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(_KivThreadCreate(nullptr, 0, "x", recordStart, nullptr, 0, 0, 0, 0),
            KIV_ERR_NULL_ARGUMENT);
}

TEST(NativeThread, BlockFieldsNameStackAndLifecycle) {
  Seen seen;
  gHookSeen = &seen;
  char const *name = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  KivThreadHandle h = 0;
  ASSERT_EQ(_KivThreadCreate(&h, 0, name, recordStart, hook, 0, reinterpret_cast<uintptr_t>(&seen),
                             22, 33),
            0);
  ASSERT_NE(h, 0u);
  long v = 0;
  // Created: value 16 until someone sets it.
  ASSERT_EQ(_KivThreadGetValue(h, &v), 0);
  EXPECT_EQ(v, 16);
  seen.started.get_future().wait();
  EXPECT_TRUE(seen.hookRan);
  EXPECT_EQ(seen.self, h);
  EXPECT_EQ(seen.args[1], 22u);
  EXPECT_EQ(seen.args[2], 33u);
  char stored[24];
  ASSERT_EQ(_KivThreadGetName(h, stored), 0);
  EXPECT_STREQ(stored, "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(seen.comm, "abcdefghijklmno");
  long stack = 0;
  ASSERT_EQ(_KivThreadGetStackSize(h, &stack), 0);
  EXPECT_EQ(stack, 8192);
  EXPECT_GE(seen.stack, 256u * 1024u);
  long flags = -1;
  ASSERT_EQ(_KivThreadGetCreateFlags(h, &flags), 0);
  EXPECT_EQ(flags, 0);

  // Commands: 1 at creation, then what senders OR in; a read clears them.
  long cmd = -1;
  ASSERT_EQ(_KivThreadGetCommand(h, &cmd), 0);
  EXPECT_EQ(cmd, 1);
  ASSERT_EQ(_KivThreadSendCommand(h, 2), 0);
  ASSERT_EQ(_KivThreadSendCommand(h, 4), 0);
  ASSERT_EQ(_KivThreadGetCommand(h, &cmd), 0);
  EXPECT_EQ(cmd, 6);
  ASSERT_EQ(_KivThreadGetCommand(h, &cmd), 0);
  EXPECT_EQ(cmd, 0);

  seen.release.set_value();
  waitIdle();
  gHookSeen = nullptr;
  ASSERT_EQ(_KivThreadGetValue(h, &v), 0);
  EXPECT_EQ(v, 8) << "the block stays after the thread ends";
  KivThreadHandle copy = h;
  ASSERT_EQ(_KivThreadDestroy(&h), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(_KivThreadGetValue(copy, &v), KIV_ERR_THREAD_BAD_BLOCK);
  EXPECT_EQ(_KivThreadSendCommand(copy, 1), KIV_ERR_THREAD_BAD_BLOCK);
  EXPECT_EQ(_KivThreadDestroy(&copy), KIV_ERR_THREAD_BAD_BLOCK);
}

void writeOne(KivThreadHandle h, uintptr_t, uintptr_t, uintptr_t) { _KivThreadSetValue(h, 1); }

TEST(NativeThread, OredValuesWithFlag4) {
  KivThreadHandle h = 0;
  ASSERT_EQ(
      _KivThreadCreate(&h, KIV_THREAD_FLAG_OR_VALUE, nullptr, writeOne, nullptr, 100000, 0, 0, 0),
      0);
  waitIdle();
  long v = 0;
  ASSERT_EQ(_KivThreadGetValue(h, &v), 0);
  EXPECT_EQ(v, 25);  // 16 | 1 | 8
  long stack = 0;
  ASSERT_EQ(_KivThreadGetStackSize(h, &stack), 0);
  EXPECT_EQ(stack, 100000);
  EXPECT_EQ(_KivThreadDestroy(&h), 0);
}

void nothing(KivThreadHandle, uintptr_t, uintptr_t, uintptr_t) {}

TEST(NativeThread, Flag8LeavesNoBlockAndOldHandlesStayDead) {
  KivThreadHandle h = 0;
  ASSERT_EQ(
      _KivThreadCreate(&h, KIV_THREAD_FLAG_AUTO_DESTROY, "gone", nothing, nullptr, 0, 0, 0, 0), 0);
  waitIdle();
  long v;
  EXPECT_EQ(_KivThreadGetValue(h, &v), KIV_ERR_THREAD_BAD_BLOCK);
  KivThreadHandle stale = h;
  EXPECT_EQ(_KivThreadDestroy(&h), KIV_ERR_THREAD_BAD_BLOCK);
  EXPECT_EQ(h, 0u);
  // New blocks reuse freed slots; the stale handle never names them.
  for (int i = 0; i < 4; ++i) {
    KivThreadHandle fresh = 0;
    ASSERT_EQ(_KivThreadCreate(&fresh, 0, nullptr, nothing, nullptr, 0, 0, 0, 0), 0);
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(_KivThreadGetValue(stale, &v), KIV_ERR_THREAD_BAD_BLOCK);
    waitIdle();
    EXPECT_EQ(_KivThreadDestroy(&fresh), 0);
  }
}

// A thread that cannot start (no stack of that size can be had) answers
// KIV_ERR_THREAD_CREATE and leaves no block and no running count behind.
TEST(NativeThread, AThreadThatCannotStartLeavesNothing) {
  waitIdle();
  KivThreadHandle h = 77;
  EXPECT_EQ(_KivThreadCreate(&h, 0, "huge", nothing, nullptr, 1L << 60, 0, 0, 0),
            KIV_ERR_THREAD_CREATE);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(kivThreadRunningCount(), 0);
  KivThreadHandle next = 0;
  ASSERT_EQ(_KivThreadCreate(&next, 0, nullptr, nothing, nullptr, 0, 0, 0, 0), 0);
  waitIdle();
  long v = 0;
  EXPECT_EQ(_KivThreadGetValue(next, &v), 0);
  EXPECT_EQ(v, KIV_THREAD_VALUE_ENDED);
  EXPECT_EQ(_KivThreadDestroy(&next), 0);
}

TEST(NativeThread, BadArguments) {
  long v;
  char name[24];
  EXPECT_EQ(_KivThreadGetValue(0, &v), KIV_ERR_NULL_ARGUMENT);
  EXPECT_EQ(_KivThreadGetCommand(0, &v), KIV_ERR_NULL_ARGUMENT);
  EXPECT_EQ(_KivThreadGetName(12345, name), KIV_ERR_THREAD_BAD_BLOCK);
  EXPECT_EQ(_KivThreadDestroy(nullptr), KIV_ERR_NULL_ARGUMENT);
  KivThreadHandle h = 0;
  ASSERT_EQ(_KivThreadCreate(&h, 0, nullptr, nothing, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(_KivThreadGetValue(h, nullptr), KIV_ERR_NULL_ARGUMENT);
  EXPECT_EQ(_KivThreadGetCreateFlags(h, nullptr), KIV_ERR_NULL_ARGUMENT);
  waitIdle();
  EXPECT_EQ(_KivThreadDestroy(&h), 0);
}

// A destroy while the thread runs: the handle dies at once, the thread
// finishes on its own, and its memory goes when it leaves.
void spinUntilDead(KivThreadHandle h, uintptr_t flag, uintptr_t, uintptr_t) {
  auto *go = reinterpret_cast<std::atomic<bool> *>(flag);
  while (!go->load()) std::this_thread::yield();
  long v;
  EXPECT_EQ(_KivThreadGetValue(h, &v), KIV_ERR_THREAD_BAD_BLOCK);
}

TEST(NativeThread, DestroyWhileRunning) {
  std::atomic<bool> go{false};
  KivThreadHandle h = 0;
  ASSERT_EQ(_KivThreadCreate(&h, 0, nullptr, spinUntilDead, nullptr, 0,
                             reinterpret_cast<uintptr_t>(&go), 0, 0),
            0);
  KivThreadHandle copy = h;
  EXPECT_EQ(_KivThreadDestroy(&h), 0);
  EXPECT_EQ(_KivThreadSendCommand(copy, 4), KIV_ERR_THREAD_BAD_BLOCK);
  go = true;
  waitIdle();
}

TEST(NativeThread, ManyThreadsRacingCommands) {
  constexpr int kThreads = 16;
  KivThreadHandle hs[kThreads];
  for (auto &h : hs) ASSERT_EQ(_KivThreadCreate(&h, 0, "w", nothing, nullptr, 0, 0, 0, 0), 0);
  std::thread sender([&] {
    for (auto h : hs) _KivThreadSendCommand(h, 4);
  });
  sender.join();
  waitIdle();
  for (auto &h : hs) {
    long cmd = 0;
    ASSERT_EQ(_KivThreadGetCommand(h, &cmd), 0);
    EXPECT_EQ(cmd, 5);
    EXPECT_EQ(_KivThreadDestroy(&h), 0);
  }
}

TEST(Delay, SleepsAndCutsTo16Bits) {
  auto t0 = Clock::now();
  KivIOTimeDelay(100);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 100);
  EXPECT_LT(ms, 1000);  // hang guard
  t0 = Clock::now();
  KivIOTimeDelay(65536);  // low 16 bits: 0
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_LT(ms, 1000) << "65536 must not sleep (it would be 65 s)";
}

TEST(LockSemaphore, CountsWaitsAndTimeouts) {
  KivSemHandle s = 0;
  EXPECT_EQ(kivLocalSemCreate(nullptr), KIV_ERR_NULL_ARGUMENT);
  ASSERT_EQ(kivLocalSemCreate(&s), 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(kivLocalSemWait(&s, 0), 0);
  EXPECT_EQ(kivLocalSemWait(&s, 0), KIV_ERR_SEM_WAIT);
  EXPECT_EQ(kivLocalSemWait(&s, 30), KIV_ERR_SEM_WAIT);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(kivLocalSemRelease(&s), 0);
  });
  EXPECT_EQ(kivLocalSemWait(&s, -1), 0);
  releaser.join();
  EXPECT_EQ(kivLocalSemRelease(&s), 0);
  EXPECT_EQ(kivLocalSemRelease(&s), 0);
  EXPECT_EQ(kivLocalSemWait(&s, 1000), 0);
  EXPECT_EQ(kivLocalSemWait(&s, 1000), 0);
  EXPECT_EQ(kivLocalSemClose(&s), 0);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(kivLocalSemWait(&s, 0), KIV_ERR_NULL_ARGUMENT);
  EXPECT_EQ(kivLocalSemClose(nullptr), KIV_ERR_NULL_ARGUMENT);
}

TEST(LockSemaphore, ProcessSemInitFlag) {
  KivSemHandle held = 0, open = 0;
  ASSERT_EQ(kivProcessSemInit(&held, 0), 0);
  ASSERT_EQ(kivProcessSemInit(&open, 1), 0);
  EXPECT_EQ(kivLocalSemWait(&held, 0), KIV_ERR_SEM_WAIT);
  EXPECT_EQ(kivLocalSemWait(&open, 0), 0);
  kivLocalSemClose(&held);
  kivLocalSemClose(&open);
}

}  // namespace
