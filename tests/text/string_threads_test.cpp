// Strings and string buffers shared between threads.
#include <KivMemory.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivStringTokenizer.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(StringThreads, SharedStringsAreFreedOnce) {
  unsigned long allocs = KivMemory::getStatistic(3), frees = KivMemory::getStatistic(4);
  {
    KivString shared("shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&shared] {
        // Each pass takes and drops two handles on the shared object. A lost count update would
        // free it too early or not at all.
        for (int i = 0; i < 2000; ++i) {
          KivString copy(shared);
          KivObject o(copy);
          ASSERT_EQ(copy.hashCode(), shared.hashCode());
        }
      });
    // The threads use shared by reference, so they must end before it goes out of scope.
    for (auto &th : threads) th.join();
  }
  EXPECT_EQ(KivMemory::getStatistic(3) - allocs, KivMemory::getStatistic(4) - frees);
}

TEST(StringThreads, BufferAppendsAreNotLost) {
  KivStringBuffer buffer("");
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&buffer, t] {
      // Each thread appends its own letter, so the tally below shows whose appends were lost, not
      // just how many.
      for (int i = 0; i < kEach; ++i) buffer.append(static_cast<unsigned short>('a' + t));
    });
  for (auto &th : threads) th.join();
  ASSERT_EQ(buffer.length(), kThreads * kEach);
  int seen[kThreads] = {};
  KivString s = buffer.toString();
  for (long i = 0; i < s.length(); ++i) ++seen[s.charAt(i) - 'a'];
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], kEach);
}

TEST(StringThreads, TokenizerHandsOutEachTokenOnce) {
  KivStringBuffer text("");
  constexpr int kTokens = 4000;
  for (int i = 0; i < kTokens; ++i) text.append("t ");
  KivStringTokenizer tok(text.toString(), KivString(" "));
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // nextToken gives the null object once the tokens run out, which ends the loop in each
      // thread. A token handed out twice would push the total above 4000, and a skipped one would
      // leave it short.
      for (KivString s = tok.nextToken(); s.getRealObj() != nullptr; s = tok.nextToken()) ++taken;
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(taken.load(), kTokens);
}
