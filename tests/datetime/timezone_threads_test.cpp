// The default zone's first use from many threads: one listed zone, one
// native rule, and every thread sees both.
#include <thread>
#include <vector>

#include "datetime/DateZoneTest.h"

namespace {

// Races eight threads for the first default zone and for the first native rule of one zone, then
// checks that they all got the same object and handle. Each thread writes just its own array slot,
// and the slots are read after the joins, so the arrays need no lock.
class TimeZoneThreads : public DateZoneTest {};

TEST_F(TimeZoneThreads, FirstUseOfTheDefaultFromEightThreads) {
  for (int round = 0; round < 20; ++round) {
    // Without this, later rounds would find the default already listed and race for nothing.
    KivProcess::getTimezones().clear();
    constexpr int kThreads = 8;
    KivRObject *zones[kThreads] = {};
    KivMemHandle rules[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([i, &zones, &rules] {
        KivTimeZone z = KivTimeZone::getDefault();
        zones[i] = z.getRealKivObj();
        rules[i] = kivTimeZoneRule(z);
      });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(KivProcess::getTimezones().size(), 1);
    KivTimeZone const first = KivTimeZone::getDefault();
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(zones[i], first.getRealKivObj());
      EXPECT_EQ(rules[i], kivTimeZoneRule(first));
      EXPECT_NE(rules[i], 0u);
    }
  }
}

TEST_F(TimeZoneThreads, FirstRuleBuildFromEightThreads) {
  for (int round = 0; round < 20; ++round) {
    // A new zone in each round has no rule yet, so the build itself is contested.
    KivTimeZone z = zoneOf(3600000);
    constexpr int kThreads = 8;
    KivMemHandle rules[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([i, &rules, z] { rules[i] = kivTimeZoneRule(z); });
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(rules[i], kivTimeZoneRule(z));
    EXPECT_EQ(bytesOf(rules[0]).offset, 3600);
  }
}

}  // namespace
