// Named mutexes within one process.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "native/ProcessTestSupport.h"
#include "native/_KivThread.h"

namespace {

// Covers named mutexes inside one process: creating, opening, ownership, timeouts and the life of
// the name. The tests look for the backing file in shared memory to see when a name appears and
// when the last close removes it. Ownership belongs to a thread, so contention is tested from a
// second thread with its own handle.
uint32_t number(uint32_t salt) { return processNumber(0x5A000000u, salt); }

std::string segmentPath(uint32_t n) { return shmPath("TQV_MUTEX_", n); }

bool exists(std::string const &path) { return fileExists(path); }

TEST(NamedMutex, CreateTwiceOpenAndLastCloseUnlinks) {
  uint32_t n = number(1);
  // b starts at 77 to show that a failed create sets the handle to 0.
  KivMutexHandle a = 0, b = 77, c = 0;
  ASSERT_EQ(kivMutexCreate(n, 1, &a), 0);
  ASSERT_NE(a, 0u);
  EXPECT_TRUE(exists(segmentPath(n)));
  EXPECT_EQ(kivMutexCreate(n, 1, &b), KIV_ERR_MUTEX_EXISTS);
  EXPECT_EQ(b, 0u);
  ASSERT_EQ(kivMutexOpen(n, &c), 0);
  EXPECT_EQ(kivMutexClose(&a), 0);
  EXPECT_EQ(a, 0u);
  EXPECT_TRUE(exists(segmentPath(n))) << "still open through c";
  EXPECT_EQ(kivMutexClose(&c), 0);
  EXPECT_FALSE(exists(segmentPath(n)));
  EXPECT_EQ(kivMutexOpen(n, &c), KIV_ERR_MUTEX_OPEN);
  EXPECT_EQ(c, 0u);
}

TEST(NamedMutex, OpenErrors) {
  KivMutexHandle h = 5;
  EXPECT_EQ(kivMutexOpen(0, &h), KIV_ERR_MUTEX_NO_NUMBER);
  EXPECT_EQ(h, 0u);
  // No test creates number 2, so there is nothing to open.
  EXPECT_EQ(kivMutexOpen(number(2), &h), KIV_ERR_MUTEX_OPEN);
  EXPECT_EQ(kivMutexOpen(1, nullptr), KIV_ERR_NULL_ARGUMENT);
  EXPECT_EQ(kivMutexWait(nullptr, 0), KIV_ERR_NULL_ARGUMENT);
  // The failed open left h at 0, and a zero handle cannot be closed.
  EXPECT_EQ(kivMutexClose(&h), KIV_ERR_MUTEX_CLOSE);
}

TEST(NamedMutex, OwnershipRecursionAndTimeouts) {
  uint32_t n = number(3);
  KivMutexHandle owner = 0;
  ASSERT_EQ(kivMutexCreate(n, 0, &owner), 0);  // owned at once
  // The owning thread may take the mutex again, and each acquisition needs its own release.
  // Creation and this wait count as two, hence the two releases below.
  EXPECT_EQ(kivMutexWait(&owner, 0), 0);       // recursive
  std::thread other([n] {
    KivMutexHandle h = 0;
    ASSERT_EQ(kivMutexOpen(n, &h), 0);
    // Both an immediate try and a 50 ms wait must time out while the main thread is the owner.
    EXPECT_EQ(kivMutexWait(&h, 0), KIV_ERR_MUTEX_TIMEOUT);
    EXPECT_EQ(kivMutexWait(&h, 50), KIV_ERR_MUTEX_TIMEOUT);
    EXPECT_EQ(kivMutexRelease(&h), KIV_ERR_LOCK_FAILED) << "not the owner";
    kivMutexClose(&h);
  });
  other.join();
  EXPECT_EQ(kivMutexRelease(&owner), 0);
  EXPECT_EQ(kivMutexRelease(&owner), 0);
  std::thread taker([n] {
    KivMutexHandle h = 0;
    ASSERT_EQ(kivMutexOpen(n, &h), 0);
    // Can wait without limit because both holds have been released; with one still held it would
    // never return.
    EXPECT_EQ(kivMutexWait(&h, -1), 0);
    EXPECT_EQ(kivMutexRelease(&h), 0);
    kivMutexClose(&h);
  });
  taker.join();
  EXPECT_EQ(kivMutexClose(&owner), 0);
}

TEST(NamedMutex, NumberZeroIsPrivate) {
  KivMutexHandle a = 0, b = 0;
  // Number 0 gives a mutex without a name, so a second create makes a separate one instead of
  // reporting that it exists.
  ASSERT_EQ(kivMutexCreate(0, 1, &a), 0);
  ASSERT_EQ(kivMutexCreate(0, 0, &b), 0);  // no name: no clash
  EXPECT_EQ(kivMutexWait(&a, 0), 0);
  EXPECT_EQ(kivMutexRelease(&a), 0);
  // b was created owned, so it can be released without a wait; a was created free and had to be
  // taken first.
  EXPECT_EQ(kivMutexRelease(&b), 0);
  EXPECT_EQ(kivMutexClose(&a), 0);
  EXPECT_EQ(kivMutexClose(&b), 0);
}

TEST(NamedMutex, ByName) {
  std::string name = "KIVTEST_MUTEX_" + std::to_string(getpid());
  KivMutexHandle a = 0, b = 0;
  ASSERT_EQ(kivMutexCreateNamed(name.c_str(), 1, &a), 0);
  EXPECT_TRUE(exists("/dev/shm/" + name));
  // A leading slash is dropped, so both spellings mean the same mutex.
  EXPECT_EQ(kivMutexCreateNamed(("/" + name).c_str(), 1, &b), KIV_ERR_MUTEX_EXISTS);
  ASSERT_EQ(kivMutexOpenNamed(name.c_str(), &b), 0);
  EXPECT_EQ(kivMutexWait(&b, 0), 0);
  EXPECT_EQ(kivMutexRelease(&b), 0);
  kivMutexClose(&a);
  kivMutexClose(&b);
  EXPECT_FALSE(exists("/dev/shm/" + name));
  // Names that are not plain segment names are refused.
  for (char const *bad : {"", "/", "a/b", "../x", "..", "sp ace", "semi;colon"}) {
    EXPECT_EQ(kivMutexCreateNamed(bad, 1, &a), KIV_ERR_MUTEX_CREATE) << bad;
    EXPECT_EQ(kivMutexOpenNamed(bad, &a), KIV_ERR_MUTEX_OPEN) << bad;
  }
  // Too long a name is refused rather than cut, which could make two different names collide.
  EXPECT_EQ(kivMutexCreateNamed(std::string(201, 'a').c_str(), 1, &a), KIV_ERR_MUTEX_CREATE);
  EXPECT_EQ(kivMutexCreateNamed(nullptr, 1, &a), KIV_ERR_MUTEX_CREATE);
}

}  // namespace
