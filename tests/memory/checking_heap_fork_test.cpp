// The checking heap when the system runs out of memory: in a child process
// whose address space is limited, so that large requests really fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "memory/_KivMM.h"
#include "memory/_KivMemoryTest.h"
#include "own_registry.h"
#include "support/LogCapture.h"

namespace {

constexpr size_t kTooMuch = 256u << 20;
char const kOutOfMemory[] =
    "Problem : Failed malloc/realloc.  The system reports that it is out of memory!";

// Limits the address space to what the process uses now and 64 MiB more.
bool limitAddressSpace() {
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (!f) return false;
  unsigned long pages = 0;
  bool read = std::fscanf(f, "%lu", &pages) == 1;
  std::fclose(f);
  if (!read) return false;
  rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (64u << 20);
  struct rlimit r = {limit, limit};
  return setrlimit(RLIMIT_AS, &r) == 0;
}

// The checks, run in the child; answers the names of those that failed.
std::string outOfMemoryChecks() {
  std::string failed;
  auto check = [&](bool ok, char const *name) {
    if (!ok) failed += std::string(name) + "; ";
  };
  useOwnRegistry();
  kivMemSetChecking(1);
  if (kivMemInit() != 0) return "open";
  kivMemSetGuard(16, 1, 0, 0);
  KivMemHandle small = 0;
  char *p = nullptr;
  check(_KivMMAllocLocked(8, &small, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__) == 0,
        "small block");
  if (p) std::memcpy(p, "kept", 5);
  _KivMMUnlock(small, __FILE__, __LINE__);
  if (!limitAddressSpace()) return "limit";

  LogCapture log;
  KivMemHandle h = 5;
  check(_KivMMAlloc(kTooMuch, &h, 0, __FILE__, __LINE__) == KIV_MM_ERROR && h == 0, "allocation");
  check(log.count(kOutOfMemory) == 1, "allocation report");
  check(log.count("Handle  : (nil)") == 1, "allocation shows handle 0");

  // A failed resize leaves the block and the caller's handle as they were.
  KivMemHandle before = small;
  check(_KivMMRealloc(kTooMuch, &small, __FILE__, __LINE__) == KIV_MM_ERROR && small == before,
        "resize");
  check(log.count(kOutOfMemory) == 2, "resize report");
  check(_KivMMLock(small, reinterpret_cast<void **>(&p), __FILE__, __LINE__) == 0 &&
            std::strcmp(p, "kept") == 0,
        "block kept");
  _KivMMUnlock(small, __FILE__, __LINE__);

  // Level 2 silences allocation's out-of-memory report.
  kivMemSetReportLevel(2);
  log.clear();
  check(_KivMMAlloc(kTooMuch, &h, 0, __FILE__, __LINE__) == KIV_MM_ERROR, "silent allocation");
  check(log.lines().empty(), "level 2 silences it");
  kivMemSetReportLevel(3);
  check(_KivMMFree(small, __FILE__, __LINE__) == 0, "free");
  QdmmClose(__FILE__, __LINE__);
  return failed;
}

TEST(CheckingHeapOutOfMemory, FailedRequestsAreReportedAndChangeNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve address space that a limit would cut";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "the sanitizers reserve address space that a limit would cut";
#endif
#endif
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    std::string failed = outOfMemoryChecks();
    ssize_t n = write(out[1], failed.data(), failed.size());
    _exit(n == (ssize_t)failed.size() ? 0 : 2);
  }
  close(out[1]);
  std::string failed;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) failed.append(buffer, (size_t)n);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failed, "");
}

}  // namespace
