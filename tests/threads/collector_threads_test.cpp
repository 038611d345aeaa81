// Compound lists with their threads: starting and naming, chunks collected
// and published, stopping, sub-lists that never finish, the collector
// started again, release on any thread and shut-down, channel tokens.
#include <KivCollectorThread.h>
#include <KivIPC.h>
#include <KivSublistThread.h>

#include "core/KivRecordToken.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "threads/CompoundTest.h"
#include "threads/KivRCollectorThread.h"
#include "threads/KivRSublistThread.h"

namespace {

typedef ScriptedList::Step Step;
constexpr auto kChunk = ScriptedList::kChunk;
constexpr auto kBlock = ScriptedList::kBlock;

long idxOf(KivList const &list) { return list.get(KivString("Idx")).getInteger(); }

class Starting : public CompoundThreads {};

TEST_F(Starting, NamesThreadsSetsIdxAndIsNotDoneAtOnce) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kBlock, 0}});
  c.addList(a);
  EXPECT_EQ(c.isDone(), 0);
  c.start(0);
  EXPECT_EQ(c.isDone(), 0);
  EXPECT_EQ(idxOf(a), 0);
  EXPECT_EQ(a.get(KivString("Idx")).getDataType(), 1);
  ASSERT_TRUE(ScriptedList::of(a)->waitBlocked(10000));
  auto names = threadNames();
  EXPECT_EQ(names.count("List"), 1u);
  EXPECT_EQ(names.count("Collector"), 1u);
  EXPECT_EQ(text(threadAt(c, 0).getThreadName()), "List");
  EXPECT_EQ(c.isDone(), 0);
  ScriptedList::of(a)->unblock();
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1; }));
}

TEST_F(Starting, PositionsBelongToTheirSubLists) {
  KivCompoundList c = newCompound();
  for (int i = 0; i < 3; ++i) c.addList(ScriptedList::make({{kChunk, 0}}));
  c.start();
  for (long i = 0; i < 3; ++i) EXPECT_TRUE(holds(c, i)) << i;
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1; }));

  KivCompoundList d = newCompound();
  for (int i = 0; i < 3; ++i) d.addList(ScriptedList::make({{kChunk, 0}}));
  d.start(2);
  EXPECT_FALSE(holds(d, 0));
  EXPECT_FALSE(holds(d, 1));
  EXPECT_TRUE(holds(d, 2));
  EXPECT_EQ(idxOf(d.getListAt(2)), 2);
  // A start of a sub-list that has none changes nothing.
  d.start(7);
  EXPECT_EQ(real(d)->_threadArray().size(), 3);
}

TEST_F(Starting, ReadNextStartsOnlyBeforeAnyStart) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kBlock, 0}});
  KivList b = ScriptedList::make({{kBlock, 0}});
  c.addList(a);
  c.addList(b);
  EXPECT_EQ(c.readNext(1).getRealKivObj(), nullptr);
  EXPECT_TRUE(holds(c, 1));
  EXPECT_EQ(idxOf(b), 1);
  EXPECT_EQ(c.readPrevious(0).getRealKivObj(), nullptr);
  EXPECT_FALSE(holds(c, 0));
  // A second start of a running sub-list starts nothing.
  KivThread first = threadAt(c, 1);
  c.start(1);
  EXPECT_EQ(threadAt(c, 1).getRealKivObj(), first.getRealKivObj());
  ScriptedList::of(a)->unblock();
  ScriptedList::of(b)->unblock();
}

class Chunks : public CompoundThreads {};

TEST_F(Chunks, OneChunkThenTheFinalOne) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kChunk, 3}, {kChunk, 0}});
  c.addList(ScriptedList::make({}));  // sub-list 0, never started
  c.addList(a);
  c.start(1);
  ASSERT_TRUE(waitFor([&] { return c.isDone() == 1; }));
  ASSERT_TRUE(waitFor([&] { return collectorEnded(c); }, 500 * 20));
  std::vector<Seen> seen = counter_->all();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].entries, 3);
  EXPECT_EQ(seen[0].chunkIdx, 1);
  EXPECT_EQ(seen[0].objectIdx, 1);
  EXPECT_EQ(seen[0].objectClass, kivClassDomElement);
  EXPECT_NE(seen[0].thread, std::this_thread::get_id());
  EXPECT_EQ(a.size(), 3);
  EXPECT_EQ(c.size(), 3);
  EXPECT_EQ(ScriptedList::of(a)->calls(), (std::vector<long>{0, 50}));
}

TEST_F(Chunks, ReadNextCountsByFifty) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kChunk, 1}, {kChunk, 2}, {kChunk, 3}, {kChunk, 0}});
  c.addList(a);
  c.start();
  ASSERT_TRUE(waitFor([&] { return c.isDone() == 1; }));
  EXPECT_EQ(ScriptedList::of(a)->calls(), (std::vector<long>{0, 50, 100, 150}));
  EXPECT_TRUE(waitFor([&] { return counter_->count() == 3; }));
  EXPECT_EQ(a.size(), 6);
}

TEST_F(Chunks, TheCollectorWaitsForEverySubList) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kChunk, 1}, {kBlock, 0}});
  KivList b = ScriptedList::make({{kChunk, 2}, {kChunk, 0}});
  c.addList(a);
  c.addList(b);
  c.start();
  ASSERT_TRUE(waitFor([&] { return b.size() == 2 && a.size() == 1; }));
  ASSERT_TRUE(ScriptedList::of(a)->waitBlocked(10000));
  // b's final chunk came; a is still reading.
  EXPECT_TRUE(waitFor([&] { return ScriptedList::of(b)->calls().size() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // two passes: nothing ends
  EXPECT_EQ(c.isDone(), 0);
  EXPECT_FALSE(collectorEnded(c));
  ScriptedList::of(a)->unblock();
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
  EXPECT_EQ(counter_->count(), 2u);
}

TEST_F(Chunks, AGivenCollectorIsCopiedAndTheRunningOneAsked) {
  KivCollectorThread given(KivFactory::getObjectStatic(kivClassCollectorThread, 0L));
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kChunk, 1}, {kBlock, 0}});
  c.addList(a);
  c.setCollectorThread(given);
  c.start(0);
  ASSERT_TRUE(ScriptedList::of(a)->waitBlocked(10000));
  EXPECT_EQ(c.isDone(), 0);
  EXPECT_EQ(given.isDone(), 1);  // the prototype never runs
  ScriptedList::of(a)->unblock();
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
  EXPECT_EQ(counter_->count(), 1u);
}

class Stopping : public CompoundThreads {};

TEST_F(Stopping, StopEmptiesItsPositionOnly) {
  KivCompoundList c = newCompound();
  for (int i = 0; i < 3; ++i) c.addList(ScriptedList::make({{kChunk, 1}}, true));
  c.start();
  c.stop(0);
  c.stop(1);
  EXPECT_FALSE(holds(c, 0));
  EXPECT_FALSE(holds(c, 1));
  ASSERT_TRUE(holds(c, 2));
  KivThread last = threadAt(c, 2);
  EXPECT_FALSE(threadEnded(last));
  c.stop();
  EXPECT_FALSE(holds(c, 2));
  EXPECT_TRUE(threadEnded(last));
  // Stopped before their final chunks, they count finished: the collector ends.
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
  EXPECT_EQ(kivCompoundThreadsSweep(), 0);
}

TEST_F(Stopping, AStopDuringThePauseStillReadsOnce) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kChunk, 2}}, true);
  c.addList(a);
  c.start(0);
  ASSERT_TRUE(waitFor([&] { return ScriptedList::of(a)->calls().size() >= 1; }));
  c.stop(0);
  size_t const calls = ScriptedList::of(a)->calls().size();
  EXPECT_GE(calls, 2u);
  // Every chunk read is published; no final chunk: the runnable's end
  // finishes it.
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
  EXPECT_EQ(counter_->count(), calls);
  EXPECT_EQ(a.size(), static_cast<long>(2 * calls));
}

class NothingForEver : public CompoundThreads {
 protected:
  void SetUp() override {
    CompoundThreads::SetUp();
    kivSublistReadTimeout.store(1);
    kivCompoundStopWait.store(500);
  }
};

TEST_F(NothingForEver, APlainSubListFinishes) {
  KivCompoundList c = newCompound();
  c.addList(KivList(KivFactory::getObjectStatic(kivClassList, 0L)));
  c.start(0);
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
  EXPECT_EQ(counter_->count(), 0u);
}

TEST_F(NothingForEver, ABlockedSubListIsGivenUpAndItsStopReturns) {
  LogCapture log;
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kBlock, 0}});
  c.addList(a);
  c.start(0);
  ASSERT_TRUE(ScriptedList::of(a)->waitBlocked(10000));
  auto const began = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1; }));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
  EXPECT_EQ(log.count("Collector: sub-list List gave nothing for 1 s"), 1);
  EXPECT_TRUE(waitFor([&] { return collectorEnded(c); }));

  KivThread t = threadAt(c, 0);
  auto const stopped = std::chrono::steady_clock::now();
  c.stop(0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
  EXPECT_EQ(log.count("Compound list: thread List did not stop within 500 ms"), 1);
  EXPECT_FALSE(holds(c, 0));
  EXPECT_EQ(kivCompoundThreadsSweep(), 1);
  ScriptedList::of(a)->unblock();
  EXPECT_TRUE(waitFor([&] { return threadEnded(t); }));
  EXPECT_TRUE(waitFor([&] { return kivCompoundThreadsSweep() == 0; }));
}

class ComingBack : public CompoundThreads {};

TEST_F(ComingBack, AStartAfterTheEndRunsTheCollectorAgain) {
  KivCompoundList c = newCompound();
  KivList a = ScriptedList::make({{kChunk, 1}, {kChunk, 0}});
  KivList b = ScriptedList::make({{kChunk, 2}, {kBlock, 0}});
  c.addList(a);
  c.addList(b);
  c.start(0);
  ASSERT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
  KivThread old = collectorThread(c);
  c.start(1);
  EXPECT_EQ(c.isDone(), 0);
  ASSERT_TRUE(waitFor([&] { return counter_->count() == 2; }));
  EXPECT_EQ(b.size(), 2);
  EXPECT_NE(collectorThread(c).getRealKivObj(), old.getRealKivObj());
  ASSERT_TRUE(ScriptedList::of(b)->waitBlocked(10000));
  EXPECT_EQ(c.isDone(), 0);
  ScriptedList::of(b)->unblock();
  EXPECT_TRUE(waitFor([&] { return c.isDone() == 1 && collectorEnded(c); }));
}

class Release : public CompoundThreads {};

TEST_F(Release, TheLastReleaseStopsTheThreads) {
  long const before = kivThreadRunningCount();
  {
    KivCompoundList c = newCompound();
    for (int i = 0; i < 3; ++i) c.addList(ScriptedList::make({{kChunk, 1}}, true));
    c.start();
    ASSERT_TRUE(waitFor([&] { return counter_->count() >= 3; }));
    auto const began = std::chrono::steady_clock::now();
    c = KivCompoundList();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  }
  EXPECT_TRUE(waitFor([&] { return kivThreadRunningCount() == before; }));
  EXPECT_EQ(kivCompoundThreadsSweep(), 0);
}

TEST_F(Release, DroppedByASubscriberOnTheCollectorThread) {
  long const before = kivThreadRunningCount();
  auto *held = new KivCompoundList(newCompound());
  std::mutex m;
  for (int i = 0; i < 3; ++i) held->addList(ScriptedList::make({{kChunk, 1}}, true));
  // The handle goes only once start has returned: a handle must not be
  // destroyed while its own thread is still calling through it.
  std::atomic<bool> started{false};
  counter_->setHook([&] {
    if (!started.load()) return;
    std::lock_guard<std::mutex> g(m);
    if (held != nullptr) {
      delete held;  // the last handle: released on the collector thread
      held = nullptr;
    }
  });
  held->start();
  started.store(true);
  EXPECT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> g(m);
    return held == nullptr;
  }));
  counter_->setHook(nullptr);
  EXPECT_TRUE(waitFor([&] { return kivThreadRunningCount() == before; }, 5000));
  EXPECT_TRUE(waitFor([&] { return kivCompoundThreadsSweep() == 0; }));
}

TEST(CompoundShutdown, TheLastDestroyEndsTheThreadsBeforeTheDispatcher) {
  // A sanitizer's own thread starts with the first thread: it is counted too.
  std::thread([] {}).join();
  long const tasks = taskCount();
  long const before = kivThreadRunningCount();
  {
    Kiv::init(0, 0);
    KivCompoundList c1(KivFactory::getObjectStatic(kivClassCompoundList, 0L));
    KivCompoundList c2(KivFactory::getObjectStatic(kivClassCompoundList, 0L));
    for (int i = 0; i < 2; ++i) {
      c1.addList(ScriptedList::make({{kChunk, 1}}, true));
      c2.addList(ScriptedList::make({{kChunk, 1}}, true));
    }
    c1.start();
    c2.start();
    ASSERT_TRUE(waitFor([&] { return c1.size() > 2 && c2.size() > 2; }));
    Kiv::destroy();
    EXPECT_EQ(kivThreadRunningCount(), before);
    EXPECT_EQ(kivCompoundThreadsSweep(), 0);
  }
  EXPECT_TRUE(waitFor([&] { return taskCount() == tasks; }));
}

class Tokens : public CompoundThreads {};

TEST_F(Tokens, ChannelValuesAreTokens) {
  long const made = gChunksMade.load(), gone = gChunksGone.load();
  {
    KivSublistThread r(KivFactory::getObjectStatic(kivClassSublistThread, 0L));
    KivList a = ScriptedList::make({{kChunk, 2}, {kChunk, 1}, {kChunk, 0}});
    r.setList(a);
    EXPECT_EQ(r.handler(), 1);
    KivIPC channel = r.getIPC();
    long const value = channel.readInt();
    ASSERT_NE(value, 0);
    void *record = kivTokenGet(static_cast<uint32_t>(value), kivClassList);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(static_cast<uint32_t>(value),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)));
    EXPECT_EQ(kivTokenGet(static_cast<uint32_t>(value), kivClassSublistThread), nullptr);
    KivObject const *heap = kivCompoundMessageTake(value, kivClassList);
    ASSERT_EQ(heap, record);
    EXPECT_EQ(KivList(*heap).size(), 2);
    KivFactory::freeBridge(heap);
    // Two more chunks stay queued; they go with the runnable.
    EXPECT_EQ(r.handler(), 1);
    EXPECT_EQ(r.handler(), 0);
  }
  // Once its run began, setList is ignored.
  {
    LogCapture log;
    KivSublistThread r(KivFactory::getObjectStatic(kivClassSublistThread, 0L));
    KivList a = ScriptedList::make({{kChunk, 0}});
    r.setList(a);
    EXPECT_EQ(r.run(), 0);
    KivList b = ScriptedList::make({});
    r.setList(b);
    EXPECT_EQ(r.getList().getRealKivObj(), a.getRealKivObj());
    EXPECT_EQ(log.count("setList after the thread started is ignored"), 1);
  }
  EXPECT_EQ(gChunksMade.load() - made, 4);
  EXPECT_EQ(gChunksGone.load() - gone, 4);

  // A made-up value in the collector's channel is skipped.
  KivCollectorThread collector(KivFactory::getObjectStatic(kivClassCollectorThread, 0L));
  KivIPC ipc = collector.getIPC();
  ipc.write(0x1234567L);
  EXPECT_EQ(collector.handler(), 1);
  EXPECT_EQ(collector.isDone(), 1);
  EXPECT_EQ(ipc.isEmpty(), 1);
}

}  // namespace
