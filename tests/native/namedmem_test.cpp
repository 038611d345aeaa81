// Named shared memory within one process.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "native/ProcessTestSupport.h"
#include "native/_KivThread.h"

namespace {

uint32_t number(uint32_t salt) { return processNumber(0x7C000000u, salt); }

std::string segmentPath(uint32_t n) { return shmPath("TQVNMEM_", n); }

TEST(NamedMemory, CreateTwiceOpenShareAndUnlink) {
  uint32_t n = number(1);
  KivNamedMemHandle a = 0, b = 0;
  void *va = nullptr, *vb = nullptr;
  ASSERT_EQ(kivNamedMemoryCreate(10000, n, &a, &va), 0);
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(va)[9999], 0) << "zero-filled";
  EXPECT_EQ(access(segmentPath(n).c_str(), F_OK), 0);
  EXPECT_EQ(kivNamedMemoryCreate(10000, n, &b, &vb), KIV_ERR_NMEM_EXISTS);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(vb, nullptr);
  ASSERT_EQ(kivNamedMemoryOpen(n, &b, &vb), 0);
  EXPECT_EQ(kivNamedMemorySize(b), 10000u);
  static_cast<char *>(va)[5000] = 'k';
  EXPECT_EQ(static_cast<char *>(vb)[5000], 'k');
  EXPECT_EQ(kivNamedMemoryClose(&a, &va), 0);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(va, nullptr);
  EXPECT_EQ(kivNamedMemoryClose(&b, &vb), 0);
  EXPECT_NE(access(segmentPath(n).c_str(), F_OK), 0);
}

TEST(NamedMemory, Failures) {
  KivNamedMemHandle m = 9;
  void *v = &m;
  EXPECT_EQ(kivNamedMemoryOpen(number(2), &m, &v), KIV_ERR_NMEM_CREATE);
  EXPECT_EQ(m, 0u);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(kivNamedMemoryCreate(0, number(3), &m, &v), KIV_ERR_NMEM_CREATE);
  EXPECT_EQ(kivNamedMemoryCreate(16, number(3), nullptr, &v), KIV_ERR_NULL_ARGUMENT);
  EXPECT_EQ(kivNamedMemoryClose(&m, &v), KIV_ERR_NMEM_CLOSE);
  EXPECT_EQ(kivNamedMemoryCreateNamed("a/b", 16, &m, &v), KIV_ERR_NMEM_CREATE);
}

TEST(NamedMemory, ByName) {
  std::string name = "KIVTEST_NMEM_" + std::to_string(getpid());
  KivNamedMemHandle a = 0, b = 0;
  void *va = nullptr, *vb = nullptr;
  ASSERT_EQ(kivNamedMemoryCreateNamed(name.c_str(), 128, &a, &va), 0);
  ASSERT_EQ(kivNamedMemoryOpenNamed(("/" + name).c_str(), &b, &vb), 0);
  EXPECT_EQ(kivNamedMemorySize(b), 128u);
  kivNamedMemoryClose(&a, &va);
  kivNamedMemoryClose(&b, &vb);
  EXPECT_NE(access(("/dev/shm/" + name).c_str(), F_OK), 0);
}

}  // namespace
