// Event timings: the table's modes, probing, a full table and nested
// deliveries.
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFilter.h>
#include <gtest/gtest.h>

#include "events/DispatcherTest.h"
#include "events/KivEventTiming.h"

namespace {

// Checks the table that counts and times deliveries per action, in mode 0 (off), 1 (counts) and 2
// (counts and times). A test first calls restart, which sets the mode between the last destroy and
// the next init, then subscribes through single so that a publish makes one delivery. The results
// are read by action with kivEventTimingEntry or by walking the table with kivEventTimingNext.
class Timings : public DispatcherTest {
 protected:
  void TearDown() override {
    DispatcherTest::TearDown();
    // The mode outlives the dispatcher's state, so it is put back to 0 for the tests that follow.
    kivEventTimingSetMode(0);
  }
  // Restarts the dispatcher's state with the timing mode.
  void restart(int mode) {
    dispatcher = KivDispatcher();
    KivDispatcher::destroy();
    kivEventTimingSetMode(mode);
    KivDispatcher::init();
    dispatcher = KivProcess::getDispatcher();
  }
  // One record alone in action's list (a single subscription), so that a
  // publish makes exactly one delivery.
  KivObject single(long action, Recorder **real = nullptr) {
    KivObject s = recorder("S", false, real);
    KivDOMElement e = element("Any");
    // The node ID decides the action, so any number can be used here, whatever the element is
    // called.
    e.setNodeID(action);
    KivFilter none;
    dispatcher.subscribePrim(s, e, none, none, 1);
    return s;
  }
  std::vector<std::pair<uint64_t, KivEventTimingEntry *>> entries() {
    std::vector<std::pair<uint64_t, KivEventTimingEntry *>> out;
    // The cursor is left one past the entry just returned, so cursor - 1 below is that entry's
    // index in the table.
    uint64_t cursor = 0;
    while (KivEventTimingEntry *e = kivEventTimingNext(&cursor)) out.push_back({cursor - 1, e});
    return out;
  }
};

TEST_F(Timings, OffCountsNothing) {
  restart(0);
  KivObject s = single(5);
  KivEvent(5L).publish();
  uint64_t cursor = 0;
  EXPECT_EQ(kivEventTimingNext(&cursor), nullptr);
  // Asking for an entry while timing is off gives null and does not make one.
  EXPECT_EQ(kivEventTimingEntry(5), nullptr);
}

TEST_F(Timings, ActionsSharingAHomeTakeTheNextEntry) {
  restart(2);
  EXPECT_EQ(kivEventTimingMode(), 2);
  // An action's home is its number modulo 32767: 32772 - 32767 = 5, so both actions want index 5
  // and the second one moves on to 6.
  KivObject s = single(5), t = single(32772);
  KivEvent(5L).publish();
  KivEvent(32772L).publish();
  auto got = entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, 5u);
  EXPECT_EQ(got[0].second->action.load(), 5u);
  EXPECT_EQ(got[0].second->count.load(), 1u);
  EXPECT_EQ(got[1].first, 6u);
  EXPECT_EQ(got[1].second->action.load(), 32772u);
  EXPECT_EQ(got[1].second->count.load(), 1u);
  EXPECT_EQ(kivEventTimingEntry(0), nullptr) << "action 0 is never timed";
}

TEST_F(Timings, TheProbeWrapsAndAFullTableTimesOnlyOldActions) {
  restart(2);
  KivEventTimingEntry *home = kivEventTimingEntry(32766);
  // 65533 modulo 32767 is 32766, the last index, which is already taken. The search goes on at
  // index 0.
  KivEventTimingEntry *wrapped = kivEventTimingEntry(32766 + 32767);
  uint64_t cursor = 0;
  EXPECT_EQ(kivEventTimingNext(&cursor), wrapped) << "index 0 comes first";
  EXPECT_EQ(cursor, 1u);
  EXPECT_NE(home, wrapped);
  // 40000 actions are more than the table holds, so the later ones find no free entry.
  for (uint32_t a = 1; a <= 40000; ++a) kivEventTimingEntry(a);
  EXPECT_EQ(entries().size(), static_cast<size_t>(KIV_EVENT_TIMING_ENTRIES));
  EXPECT_EQ(kivEventTimingEntry(40001), nullptr) << "full";
  EXPECT_EQ(kivEventTimingEntry(32766), home) << "an action keeps its entry";
  // Action 7 got its entry while there was still room, so its delivery is counted although the
  // table is now full.
  KivObject s = single(7);
  KivEvent(7L).publish();
  EXPECT_EQ(kivEventTimingEntry(7)->count.load(), 1u);
}

TEST_F(Timings, NestedDeliveriesCountBothAndTheOuterIncludesTheInner) {
  restart(2);
  Recorder *outerReal, *innerReal;
  KivObject outer = single(11, &outerReal), inner = single(12, &innerReal);
  // The inner event is published while the delivery of action 11 is still running, so two
  // measurements are open at once.
  outerReal->then = [](KivEvent &) { KivEvent(12L).publish(); };
  innerReal->then = [](KivEvent &) {
    // Spins for at least 2 ms, which is the 2000000 ns expected as the minimum of the inner total.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
         std::chrono::steady_clock::now() < until;) {
    }
  };
  KivEvent(11L).publish();
  KivEventTimingEntry *o = kivEventTimingEntry(11), *i = kivEventTimingEntry(12);
  EXPECT_EQ(o->count.load(), 1u);
  EXPECT_EQ(i->count.load(), 1u);
  EXPECT_GE(i->total.load(), 2000000u);
  EXPECT_GE(o->total.load(), i->total.load());
}

TEST_F(Timings, CountsOnlyKeepsTotalsAtZero) {
  restart(1);
  KivObject s = single(9);
  for (int n = 0; n < 3; ++n) KivEvent(9L).publish();
  KivEventTimingEntry *e = kivEventTimingEntry(9);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->count.load(), 3u);
  EXPECT_EQ(e->total.load(), 0u);
}

TEST_F(Timings, TheLastDestroyFreesTheTable) {
  restart(2);
  KivObject s = single(9);
  KivEvent(9L).publish();
  // The destroy inside restart frees the table, so the entry of action 9 is no longer found.
  restart(0);
  uint64_t cursor = 0;
  EXPECT_EQ(kivEventTimingNext(&cursor), nullptr);
}

}  // namespace
