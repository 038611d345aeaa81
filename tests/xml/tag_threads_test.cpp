/*
 * Runs threads against the process-wide tag manager to check that a name gets one number whichever
 * thread asks first, and that simultaneous first requests yield one manager. Both tests bring up
 * the globals, the factory and the tag classes before a thread starts, and join every thread
 * before comparing what was seen. The null manager is then set on the process while the factory
 * and the globals still exist.
 */
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

namespace {

TEST(TagThreads, ConcurrentInterningAgrees) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  ASSERT_EQ(kivTagTablesLoad(), 8);

  constexpr int kThreads = 6;
  constexpr int kNames = 3000;  // more than one dynamic block
  // Sized before the threads start: a thread writes only its own row, so the results need no lock.
  std::vector<std::vector<long>> seen(kThreads, std::vector<long>(kNames));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      // Each thread walks the names in its own order, through the 8-bit,
      // the string or the manager's own entry point, while the others read
      // numbers back.
      KivTagManager manager = KivProcess::getTagManager();
      for (int i = 0; i < kNames; ++i) {
        // 7 and 3000 share no factor, so a thread meets each k once. Thread 1 starts at 131, then
        // 138.
        int k = (i * 7 + t * 131) % kNames;
        std::string name = "name" + std::to_string(k);
        switch (t % 3) {
          case 0:
            seen[t][k] = KivNameToTag(name.c_str());
            break;
          case 1:
            seen[t][k] = KivProcess::nameToTag(KivString(name.c_str()));
            break;
          default:
            seen[t][k] = manager.add(KivString(name.c_str()));
            break;
        }
        KivString back = KivProcess::tagToName(seen[t][k]);
        EXPECT_EQ(back.length(), static_cast<long>(name.size()));
        EXPECT_EQ(KivNameToTag("Array"), 0x40000);
      }
    });
  }
  for (std::thread &th : threads) th.join();
  std::set<long> distinct;
  for (int k = 0; k < kNames; ++k) {
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][k], seen[0][k]) << k;
    distinct.insert(seen[0][k]);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames));
  // The tables name numbers up to 0x409e8, so the lowest new number is the next one; a failed 0
  // would sort before it.
  EXPECT_EQ(*distinct.begin(), 0x409e9);

  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
}

TEST(TagThreads, OneManagerForConcurrentFirstUse) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  std::vector<KivRObject *> managers(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { managers[t] = KivProcess::getTagManager().getRealKivObj(); });
  for (std::thread &th : threads) th.join();
  for (KivRObject *m : managers) {
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(m, managers[0]);
  }
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
}

}  // namespace
