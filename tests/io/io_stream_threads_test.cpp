// Streams shared between threads: concurrent writers of one blob and one
// string-buffer stream, a blob handed from a writer to a reader through
// close, and into between threads that share a destination.
#include <KivBinary.h>
#include <KivString.h>
#include <KivStringBufferIOStream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "io/StreamTest.h"
#include "support/StringText.h"

namespace {

using SharedStreams = StreamTest;

constexpr int kThreads = 4;
constexpr int kWrites = 2000;

TEST_F(SharedStreams, ConcurrentBlobWritesStayWhole) {
  KivBinary b = newBlob();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([b, t] {
      for (int i = 0; i < kWrites; ++i) b.write(static_cast<long>(t * 100000 + i));
    });
  }
  for (std::thread &t : threads) t.join();
  b.close();
  ASSERT_EQ(b.length(), 4L * kThreads * kWrites);
  // Every value arrives once, whole, and each thread's in its order.
  std::vector<long> next(kThreads, 0);
  for (int k = 0; k < kThreads * kWrites; ++k) {
    long v = b.readInt();
    int t = static_cast<int>(v / 100000);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(v % 100000, next[t]);
    ++next[t];
  }
}

TEST_F(SharedStreams, BlobHandedOverThroughClose) {
  KivBinary b = newBlob();
  std::thread writer([b] {
    for (int i = 0; i < 1000; ++i) b.writeLine(KivString(std::to_string(i).c_str()));
    b.close();
  });
  writer.join();
  std::thread reader([b] {
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(text(b.readLine()), std::to_string(i));
    EXPECT_TRUE(isNullString(b.readLine()));
  });
  reader.join();
}

TEST_F(SharedStreams, ConcurrentStringBufferWritesAndInto) {
  KivStringBufferIOStream s(KivFactory::getObjectStatic(kivClassStringBufferIOStream, 0L));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([s, t] {
      // Each thread pours its own blob into the shared stream.
      KivBinary source = blobOf(std::string(kWrites, static_cast<char>('a' + t)));
      EXPECT_EQ(s.into(source), kWrites);
      for (int i = 0; i < 100; ++i) s.write((signed char)('A' + t));
    });
  }
  for (std::thread &t : threads) t.join();
  std::string all = text(s.toString());
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * (kWrites + 100)));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(all.begin(), all.end(), static_cast<char>('a' + t)), kWrites);
    EXPECT_EQ(std::count(all.begin(), all.end(), static_cast<char>('A' + t)), 100);
  }
}

}  // namespace
