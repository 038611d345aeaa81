// The checking heap behind the memory-handle calls, and the plain heap they
// use while it is off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "memory/KivMemoryOptions.h"
#include "memory/_KivMM.h"
#include "memory/_KivMemoryTest.h"
#include "own_registry.h"
#include "support/LogCapture.h"
#include "support/TempFiles.h"

namespace {

using namespace kiv;

// Blocks that a test leaves behind on purpose stay reachable from here.
std::vector<KivMemHandle> &kept() {
  // The vector is made with new and not destroyed at exit, so a leak checker that runs then still
  // finds the handles in it.
  static std::vector<KivMemHandle> *v = new std::vector<KivMemHandle>;
  return *v;
}

// With checking on, a handle is the address of the block's header; the data follows kMemTestHeader
// bytes later.
unsigned char *bytesOf(KivMemHandle h) { return reinterpret_cast<unsigned char *>(h); }

// Puts the value together byte by byte, lowest first, so the offset needs no alignment. The casts
// come before the shifts because a top byte of 0x80 or more would not fit a signed int.
uint32_t field32(KivMemHandle h, size_t offset) {
  unsigned char const *p = bytesOf(h) + offset;
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

KivMemHeapState heapState() {
  KivMemHeapState s{};
  kivMemGetHeapState(&s);
  return s;
}

class CheckingHeap : public ::testing::Test {
 protected:
  // Checking is on before the heap opens, and the guard is set once it is open. If the open fails,
  // the test body does not run.
  void SetUp() override {
    useOwnRegistry();
    kivMemSetChecking(1);
    ASSERT_EQ(kivMemInit(), 0);
    // As the memory manager leaves it: guard off, sums on, reports logged.
    kivMemSetGuard(16, 1, 0, 0);
  }
  // Report level, checking and options belong to the whole process and would leak into the next
  // test. The heap is closed while checking is still on.
  void TearDown() override {
    kivMemSetReportLevel(3);
    QdmmClose(__FILE__, __LINE__);
    kivMemSetChecking(0);
    kivMemSetOption(KIV_MEM_OPTION_QDALLOC, 0);
  }
  // Number of report lines that contain the text.
  int reported(std::string const &text) const { return log.count(text); }
  // The texts stand in the captured lines one after another (lines joined
  // by '\n').
  testing::AssertionResult reportedInOrder(std::vector<std::string> const &texts) const {
    // Each search begins behind the previous match, so equal texts must occur as often as they are
    // listed. A text may span several lines.
    std::string all;
    for (auto const &l : log.lines()) all += l + "\n";
    size_t at = 0;
    for (auto const &text : texts) {
      size_t found = all.find(text, at);
      if (found == std::string::npos)
        return testing::AssertionFailure() << "missing or out of order: " << text << "\nin:\n"
                                           << all;
      at = found + text.size();
    }
    return testing::AssertionSuccess();
  }

  LogCapture log;
};

// Guard settings the checks run under: off (as after start-up) and on.
struct GuardCase {
  char const *name;
  // The size in bytes. It has no effect while noGuard is 1; the 3 shows that a size which is no
  // multiple of 16 works too.
  long size;
  int noGuard;
};
GuardCase const kGuards[] = {{"guard off", 16, 1}, {"guard on", 16, 0}, {"guard 3", 3, 0}};

TEST_F(CheckingHeap, ZeroSizeFailsAndIsReported) {
  // Starts at a value other than 0 to show that the failure itself clears the handle.
  KivMemHandle h = 123;
  EXPECT_EQ(_KivMMAlloc(0, &h, 0, "zero.cpp", 17), KIV_MM_ERROR);
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(log.contains("Problem : Requested memory size of 0!"));
  EXPECT_TRUE(log.contains("Function  : _KivMMAlloc"));
  EXPECT_TRUE(log.contains("Source -->  File: zero.cpp\t\tLine: 17"));
  // The heading appears once, so one failure makes one report.
  EXPECT_EQ(reported("Abort==Debug, Retry==Continue, Ignore==Don't Show"), 1);
  void *p = reinterpret_cast<void *>(1);
  EXPECT_EQ(_KivMMAllocLocked(0, &h, &p, 0, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(p, nullptr);
}

TEST_F(CheckingHeap, LongFileNamesAreCutTo127Characters) {
  std::string name(200, 'a');
  KivMemHandle h = 0;
  EXPECT_EQ(_KivMMAlloc(0, &h, 0, name.c_str(), 1), KIV_MM_ERROR);
  EXPECT_EQ(reported("Source -->  File: " + std::string(127, 'a') + "\t\tLine: 1"), 1);
  // The block keeps its own copy of the name.
  ASSERT_EQ(_KivMMAlloc(8, &h, 0, name.c_str(), 2), 0);
  // Overwrites the caller's name with the same length. A block that had kept only the pointer
  // would now report b's.
  name.assign(200, 'b');
  EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(reported("Source -->  File: " + std::string(127, 'a') + "\t\tLine: 2"), 1);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

// A destination that itself uses the checking heap while a report is logged.
struct NestingSink {
  std::vector<std::string> lines;
  // Every line it receives sets off another failing allocation. If that report came back here, the
  // calls would nest without end.
  static void write(int, char const *text, void *context) {
    auto *self = static_cast<NestingSink *>(context);
    self->lines.emplace_back(text);
    KivMemHandle h = 0;
    _KivMMAlloc(0, &h, 0, "nested.cpp", 99);
  }
};

TEST_F(CheckingHeap, AReportDuringAReportGoesToStandardError) {
  NestingSink sink;
  void *previousContext = nullptr;
  // Takes the place of the fixture's capture. The old function and its context are kept together,
  // because both must be put back before the local sink goes out of scope.
  KivLogSinkFunc previous = kivLogSetSink(&NestingSink::write, &sink, &previousContext);
  testing::internal::CaptureStderr();
  KivMemHandle h = 0;
  EXPECT_EQ(_KivMMAlloc(0, &h, 0, "outer.cpp", 1), KIV_MM_ERROR);
  std::string err = testing::internal::GetCapturedStderr();
  kivLogSetSink(previous, previousContext, nullptr);
  std::string all;
  for (auto const &l : sink.lines) all += l + "\n";
  EXPECT_NE(all.find("Source -->  File: outer.cpp\t\tLine: 1"), std::string::npos) << all;
  EXPECT_EQ(all.find("nested.cpp"), std::string::npos) << all;
  // On standard error the report has its own line ends, \r\n; the sink gets single lines, joined
  // by \n above.
  EXPECT_NE(err.find("Source -->  File: nested.cpp\t\tLine: 99\r\n"), std::string::npos) << err;
}

TEST_F(CheckingHeap, NewBlocksAreFilledAndAligned) {
  for (GuardCase const &g : kGuards) {
    SCOPED_TRACE(g.name);
    // Set before the allocation, since the guard is part of the block's layout.
    kivMemSetGuard(g.size, g.noGuard, 0, 0);
    for (int zero = 0; zero <= 1; ++zero) {
      KivMemHandle h = 0;
      ASSERT_EQ(_KivMMAlloc(37, &h, zero, __FILE__, __LINE__), 0);
      void *p = nullptr;
      ASSERT_EQ(_KivMMLock(h, &p, __FILE__, __LINE__), 0);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      unsigned char const *data = static_cast<unsigned char *>(p);
      // Memory that was not asked to be zero is filled with 0x42, so code that reads it too early
      // sees a pattern and not chance zeros.
      for (int i = 0; i < 37; ++i) ASSERT_EQ(data[i], zero ? 0 : 0x42) << i;
      size_t size = 0;
      EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), 0);
      EXPECT_EQ(size, 37u);
      EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
      EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);

      void *q = nullptr;
      ASSERT_EQ(_KivMMAllocLocked(20, &h, &q, zero, __FILE__, __LINE__), 0);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
      // A locked block has its data directly behind the header, with or without a guard.
      EXPECT_EQ(q, bytesOf(h) + kMemTestHeader);
      for (int i = 0; i < 20; ++i) ASSERT_EQ(static_cast<unsigned char *>(q)[i], zero ? 0 : 0x42);
      // Takes the address of the handle, frees the block although it is locked, and sets the
      // handle to 0.
      _KivMMFreeLocked(&h, __FILE__, __LINE__);
      EXPECT_EQ(h, 0u);
    }
  }
  EXPECT_EQ(reported("Problem :"), 0);
  EXPECT_EQ(heapState().live, 0u);
}

// The data sum: the 32-bit little-endian values read at every byte offset
// from the data area's start to 5 bytes before the block's end.
TEST_F(CheckingHeap, DataSumCoversEveryByteOfTheDataArea) {
  for (GuardCase const &g : kGuards) {
    SCOPED_TRACE(g.name);
    kivMemSetGuard(g.size, g.noGuard, 0, 0);
    // 13 sizes, most of them just around 4, 16, 64 and 128, where a sum done in larger steps could
    // miss bytes at the end.
    for (size_t size : {1, 2, 3, 4, 5, 15, 16, 17, 63, 64, 65, 127, 1000}) {
      SCOPED_TRACE(size);
      KivMemHandle h = 0;
      unsigned char *p = nullptr;
      ASSERT_EQ(_KivMMAllocLocked(size, &h, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__),
                0);
      // 37 is odd, so the pattern repeats only after 256 bytes, and a sum taken over the wrong
      // place rarely matches.
      for (size_t i = 0; i < size; ++i) p[i] = (unsigned char)(i * 37 + 11);
      ASSERT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
      uint32_t total = field32(h, kMemTestOffTotal);
      uint32_t expected = 0;
      // The last value starts at total - 5 and ends at total - 2, so the block's final byte is not
      // part of the sum. The sum wraps at 32 bits.
      for (size_t i = kMemTestHeader; i + 5 <= total; ++i) expected += field32(h, i);
      EXPECT_EQ(field32(h, kMemTestOffDataSum), expected);
      // Changing the last data byte is seen as well as the first.
      p = bytesOf(h) + total - kMemTestTrailer - 1;
      *p ^= 1;
      void *q = nullptr;
      // The lock is refused. The byte is then flipped back, since freeing checks the block again.
      EXPECT_EQ(_KivMMLock(h, &q, __FILE__, __LINE__), KIV_MM_ERROR);
      *p ^= 1;
      EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
    }
  }
  // 3 guard settings times 13 sizes. The next check shows that nothing else was reported.
  EXPECT_EQ(reported("Problem : Memory was changed while the handle was unlocked!"), 39);
  EXPECT_EQ(reported("Problem :"), 39);
}

TEST_F(CheckingHeap, DataChangedWhileUnlockedIsReported) {
  for (GuardCase const &g : kGuards) {
    SCOPED_TRACE(g.name);
    log.clear();
    kivMemSetGuard(g.size, g.noGuard, 0, 0);
    KivMemHandle h = 0;
    ASSERT_EQ(_KivMMAlloc(64, &h, 1, __FILE__, __LINE__), 0);
    char *p = nullptr;
    ASSERT_EQ(_KivMMLock(h, reinterpret_cast<void **>(&p), __FILE__, __LINE__), 0);
    // 18 characters and the terminating zero.
    std::memcpy(p, "kept across unlock", 19);
    ASSERT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
    char *again = nullptr;
    ASSERT_EQ(_KivMMLock(h, reinterpret_cast<void **>(&again), __FILE__, __LINE__), 0);
    EXPECT_STREQ(again, "kept across unlock");
    EXPECT_EQ(reported("Problem :"), 0);
    ASSERT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);

    // A write through the stale pointer changes the data sum (or the guard
    // area that sits at the data's start while unlocked).
    again[0] ^= 0x20;
    void *q = nullptr;
    EXPECT_EQ(_KivMMLock(h, &q, __FILE__, __LINE__), KIV_MM_ERROR);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(reported("Problem : Memory was changed while the handle was unlocked!"), 1);
    // Undoes the change, so that the block passes the checks of the free.
    again[0] ^= 0x20;
    EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
  }
}

TEST_F(CheckingHeap, WritePastTheDataIsReportedWithItsAllocationNumber) {
  for (GuardCase const &g : kGuards) {
    SCOPED_TRACE(g.name);
    log.clear();
    kivMemSetGuard(g.size, g.noGuard, 0, 0);
    // The count before the allocation is the number the next block gets and its report shows.
    uint32_t number = heapState().allocCount;
    KivMemHandle h = 0;
    char *p = nullptr;
    ASSERT_EQ(_KivMMAllocLocked(10, &h, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__), 0);
    char saved = p[10];
    // p[10] is the first byte behind the 10 bytes of data.
    p[10] = 'x';  // the trailer without a guard, else the guard
    EXPECT_EQ(_KivMMUnlock(h, "past.cpp", 5), KIV_MM_ERROR);
    EXPECT_EQ(reported("Problem : A bad memory trailer (CDQ-1) was detected!"), 1);
    EXPECT_EQ(reported("Malloc #: " + std::to_string(number)), 1);
    EXPECT_EQ(reported("Function  : _KivMMUnlock"), 1);
    p[10] = saved;
    // Succeeds once the byte is back, so the refused unlock had left the lock in place.
    EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
    EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
    EXPECT_EQ(reported("Problem :"), 1);
  }
}

TEST_F(CheckingHeap, FreeingALockedBlockIsRefusedUntilFreeLocked) {
  KivMemHandle h = 0;
  void *p = nullptr;
  ASSERT_EQ(_KivMMAllocLocked(8, &h, &p, 0, "made.cpp", 11), 0);
  // A refused free names three places: the call itself, the allocation and the start of the locks.
  // The last two are the same line here, since _KivMMAllocLocked does both.
  EXPECT_EQ(_KivMMFree(h, "free.cpp", 22), KIV_MM_ERROR);
  EXPECT_TRUE(
      reportedInOrder({"Problem : The passed handle is still locked.  It may not be freed!\n"
                       "Source -->  File: free.cpp\t\tLine: 22",
                       "Problem : ...the memory was (re-)allocated at: \n"
                       "Source -->  File: made.cpp\t\tLine: 11",
                       "Problem : ...the most recent lock-sequence originated at: \n"
                       "Source -->  File: made.cpp\t\tLine: 11"}));
  // The refused block is still in the table.
  EXPECT_EQ(heapState().live, 1u);

  log.clear();
  _KivMMFreeLocked(&h, __FILE__, __LINE__);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(heapState().live, 0u);
  EXPECT_EQ(reported("Problem :"), 0);
  KivMemHandle none = 0;
  _KivMMFreeLocked(&none, __FILE__, __LINE__);  // null does nothing
  EXPECT_EQ(_KivMMFree(0, __FILE__, __LINE__), 0);
}

TEST_F(CheckingHeap, UnlockingAnUnlockedBlockIsReportedTwice) {
  KivMemHandle h = 0;
  ASSERT_EQ(_KivMMAlloc(8, &h, 0, "made.cpp", 3), 0);
  // Two entries come from the one mistake: the unlock, then the place of the allocation.
  EXPECT_EQ(_KivMMUnlock(h, "unlock.cpp", 4), KIV_MM_ERROR);
  EXPECT_TRUE(reportedInOrder(
      {"Problem : The passed handle's lock count is 0.  May not be unlocked again!\n"
       "Source -->  File: unlock.cpp\t\tLine: 4",
       "Problem : ...the memory was (re-)allocated at: \n"
       "Source -->  File: made.cpp\t\tLine: 3"}));
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

// Handle 0: unlock, size and duplicate report it; lock fails and free does
// nothing, both silently.
TEST_F(CheckingHeap, NullHandles) {
  // The three results start with values other than 0, so the checks at the end prove that the
  // failing calls cleared them.
  size_t size = 5;
  KivMemHandle copy = 5;
  void *p = &size;
  // The calls run while the table is built, in the order written; the loop only compares what they
  // returned and logged.
  struct Case {
    char const *function;
    long code;
    long expected;
    bool reported;
  } const cases[] = {
      {"_KivMMUnlock", _KivMMUnlock(0, __FILE__, __LINE__), KIV_MM_ERROR, true},
      {"_KivMMSize", _KivMMSize(0, &size, __FILE__, __LINE__), KIV_MM_ERROR, true},
      {"_KivMMDup", _KivMMDup(0, &copy, __FILE__, __LINE__), KIV_MM_ERROR, true},
      {"_KivMMLock", _KivMMLock(0, &p, __FILE__, __LINE__), KIV_MM_ERROR, false},
      {"_KivMMFree", _KivMMFree(0, __FILE__, __LINE__), 0L, false},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(c.code, c.expected);
    EXPECT_EQ(reported(std::string("Function  : ") + c.function), c.reported ? 1 : 0);
  }
  EXPECT_EQ(reported("Problem : A handle with a value of _KIV_MM_NULL_HANDLE was passed!"), 3);
  // Without a block there is no allocation number to show.
  EXPECT_EQ(reported("Malloc #:"), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(copy, 0u);
  EXPECT_EQ(p, nullptr);
}

// 512 slots are there at the start. The 513th block makes the table grow by 256 to 768.
TEST_F(CheckingHeap, TableGrowsBy256Slots) {
  EXPECT_EQ(heapState().capacity, 512u);
  std::vector<KivMemHandle> handles(513);
  for (size_t i = 0; i < 512; ++i) ASSERT_EQ(_KivMMAlloc(4, &handles[i], 0, __FILE__, __LINE__), 0);
  EXPECT_EQ(heapState().capacity, 512u);
  ASSERT_EQ(_KivMMAlloc(4, &handles[512], 0, __FILE__, __LINE__), 0);
  EXPECT_EQ(heapState().capacity, 768u);
  EXPECT_EQ(heapState().live, 513u);
  // Slots count from 0, so the first block after the growth has number 512.
  EXPECT_EQ(field32(handles[512], kMemTestOffSlot), 512u);
  for (KivMemHandle h : handles) ASSERT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
  EXPECT_EQ(heapState().live, 0u);
  EXPECT_EQ(reported("Problem :"), 0);
}

TEST_F(CheckingHeap, DuplicateComesBackUnlockedWithTheSameData) {
  for (GuardCase const &g : kGuards) {
    SCOPED_TRACE(g.name);
    kivMemSetGuard(g.size, g.noGuard, 0, 0);
    KivMemHandle h = 0;
    char *p = nullptr;
    ASSERT_EQ(_KivMMAllocLocked(24, &h, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__), 0);
    // 23 characters and the terminating zero.
    std::memcpy(p, "twenty-three characters", 24);
    KivMemHandle copy = 0;
    // The source is locked here, but its lock is not copied: the duplicate starts with a lock
    // count of 0.
    ASSERT_EQ(_KivMMDup(h, &copy, __FILE__, __LINE__), 0);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(field32(copy, kMemTestOffLocks), 0u);
    char *q = nullptr;
    ASSERT_EQ(_KivMMLock(copy, reinterpret_cast<void **>(&q), __FILE__, __LINE__), 0);
    EXPECT_STREQ(q, "twenty-three characters");
    size_t size = 0;
    EXPECT_EQ(_KivMMSize(copy, &size, __FILE__, __LINE__), 0);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(_KivMMUnlock(copy, __FILE__, __LINE__), 0);
    EXPECT_EQ(_KivMMFree(copy, __FILE__, __LINE__), 0);
    // The source is still locked and intact.
    EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
    // Now from an unlocked source, whose data may lie elsewhere in the block when a guard is on.
    // The direct calls take no file and line and answer the handle itself, 0 on failure.
    KivMemHandle second = kivMMDupDirect(h);
    ASSERT_NE(second, 0u);
    char *r = static_cast<char *>(kivMMLockDirect(second));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "twenty-three characters");
    // Frees the copy without an unlock after kivMMLockDirect, and no problem is reported for it.
    kivMMFreeDirect(second);
    EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
  }
  EXPECT_EQ(reported("Problem :"), 0);
  EXPECT_EQ(heapState().live, 0u);
}

TEST_F(CheckingHeap, ResizeKeepsDataAndRefusesTooLargeSizes) {
  for (GuardCase const &g : kGuards) {
    SCOPED_TRACE(g.name);
    log.clear();
    kivMemSetGuard(g.size, g.noGuard, 0, 0);
    KivMemHandle h = 0;
    char *p = nullptr;
    ASSERT_EQ(_KivMMAllocLocked(6, &h, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__), 0);
    std::memcpy(p, "hello", 6);
    ASSERT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);

    KivMemHandle before = h;
    // Fits 32 bits by itself, but not with the header and trailer added: the total is kept in a
    // 32-bit field and would wrap to a small number. The old block and handle stay as they were.
    EXPECT_EQ(_KivMMRealloc(0xFFFFFFF0u, &h, __FILE__, __LINE__), KIV_MM_ERROR);
    EXPECT_EQ(h, before);
    EXPECT_EQ(reported("Problem : Requested memory size is too large, ask for less!"), 1);

    ASSERT_EQ(_KivMMRealloc(5000, &h, __FILE__, __LINE__), 0);
    size_t size = 0;
    EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), 0);
    EXPECT_EQ(size, 5000u);
    ASSERT_EQ(_KivMMLock(h, reinterpret_cast<void **>(&p), __FILE__, __LINE__), 0);
    EXPECT_STREQ(p, "hello");
    // Writes the last byte of the new size; the unlock below would report it if it lay outside the
    // data.
    p[4999] = 'z';
    ASSERT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
    // The block may have moved, so the old handle must be replaced by the answer.
    KivMemHandle smaller = kivMMReallocDirect(h, 3);
    ASSERT_NE(smaller, 0u);
    h = smaller;
    ASSERT_EQ(_KivMMLock(h, reinterpret_cast<void **>(&p), __FILE__, __LINE__), 0);
    // Three bytes are left and no terminating zero, hence memcmp and not a string comparison.
    EXPECT_EQ(std::memcmp(p, "hel", 3), 0);
    ASSERT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
    EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);

    // A locked block is not resized.
    ASSERT_EQ(_KivMMAllocLocked(6, &h, reinterpret_cast<void **>(&p), 0, __FILE__, __LINE__), 0);
    before = h;
    EXPECT_EQ(_KivMMRealloc(100, &h, __FILE__, __LINE__), KIV_MM_ERROR);
    EXPECT_EQ(h, before);
    // One entry for the size that was too large and three for the locked block: the refusal, the
    // allocation and the locks.
    EXPECT_EQ(reported("Function  : _KivMMRealloc"), 4);
    _KivMMFreeLocked(&h, __FILE__, __LINE__);

    // Handle 0 allocates.
    KivMemHandle fresh = 0;
    // A handle of 0 holds nothing to resize, so the call makes a new block.
    ASSERT_EQ(_KivMMRealloc(12, &fresh, __FILE__, __LINE__), 0);
    ASSERT_NE(fresh, 0u);
    EXPECT_EQ(_KivMMFree(fresh, __FILE__, __LINE__), 0);
  }
  EXPECT_EQ(heapState().live, 0u);
}

TEST_F(CheckingHeap, DamagedHeaderIsReportedAndNotCopied) {
  KivMemHandle h = 0;
  ASSERT_EQ(_KivMMAlloc(16, &h, 0, __FILE__, __LINE__), 0);
  // Breaks the second byte of the header's mark, a Q, which is put back below so that the block
  // can be used again.
  bytesOf(h)[1] = 'X';  // the magic
  KivMemHandle copy = 99;
  EXPECT_EQ(_KivMMDup(h, &copy, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(copy, 0u);
  EXPECT_EQ(reported("Problem : A bad memory header (-1QDC) was detected!"), 1);
  // With the mark broken, the report leaves out the allocation number, which would come from the
  // same header.
  EXPECT_EQ(reported("Malloc #:"), 0);
  // The refused duplicate added nothing to the table.
  EXPECT_EQ(heapState().live, 1u);
  bytesOf(h)[1] = 'Q';

  // A changed header field breaks the checksum.
  bytesOf(h)[kMemTestOffAllocNo] ^= 1;
  // Starts at 7 to show that the failing call clears the size.
  size_t size = 7;
  EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(reported("Problem : A bad check sum of the header values was detected!"), 1);
  // Flipping the same bit again restores the field, and the old checksum fits.
  bytesOf(h)[kMemTestOffAllocNo] ^= 1;
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

// A block made while the guard was off has no room for a guard switched on
// later: it is refused as damaged, never moved or measured.
TEST_F(CheckingHeap, ABlockTooSmallForANewGuardIsRefused) {
  KivMemHandle h = 0;
  ASSERT_EQ(_KivMMAlloc(8, &h, 0, __FILE__, __LINE__), 0);
  // The setting holds for the whole heap, so blocks made earlier are from now on checked as if
  // they had a guard.
  kivMemSetGuard(16, 0, 0, 0);
  void *p = nullptr;
  size_t size = 1;
  KivMemHandle copy = 1;
  EXPECT_EQ(_KivMMLock(h, &p, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(_KivMMDup(h, &copy, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(copy, 0u);
  // One report each for lock, size and duplicate.
  EXPECT_EQ(reported("Problem : A bad memory trailer (CDQ-1) was detected!"), 3);
  // The block fits the setting it was made under again, and so it can be freed.
  kivMemSetGuard(16, 1, 0, 0);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

TEST_F(CheckingHeap, ABlockThatIsNotInTheTableCountsAsFreed) {
  KivMemHandle h = 0;
  ASSERT_EQ(_KivMMAlloc(16, &h, 0, __FILE__, __LINE__), 0);
  uint32_t total = field32(h, kMemTestOffTotal);
  // An exact copy passes the checks of mark, checksum and trailer. Its slot number leads to the
  // original's entry, so the table is what gives it away.
  std::vector<unsigned char> copy(bytesOf(h), bytesOf(h) + total);
  KivMemHandle stranger = reinterpret_cast<KivMemHandle>(copy.data());
  EXPECT_EQ(_KivMMFree(stranger, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(reported("Problem : The passed handle has already been freed!"), 1);
  // The original was not harmed by the refused free of its copy.
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

TEST_F(CheckingHeap, APlainBlockIsRefused) {
  // Switches checking off to get a block without header and trailer from the plain heap.
  kivMemSetChecking(0);
  KivMemHandle plain = 0;
  ASSERT_EQ(_KivMMAlloc(10, &plain, 1, __FILE__, __LINE__), 0);
  kivMemSetChecking(1);
  // The checking heap looks for its header in the plain block, finds none and refuses it.
  EXPECT_EQ(_KivMMFree(plain, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(reported("Problem : A bad memory header (-1QDC) was detected!"), 1);
  // The block goes back to the heap that made it. Checking is then on again, as TearDown expects.
  kivMemSetChecking(0);
  EXPECT_EQ(_KivMMFree(plain, __FILE__, __LINE__), 0);
  kivMemSetChecking(1);
}

TEST_F(CheckingHeap, ALockCountThatWouldWrapIsRefused) {
  KivMemHandle h = 0;
  void *p = nullptr;
  ASSERT_EQ(_KivMMAllocLocked(8, &h, &p, 0, __FILE__, __LINE__), 0);
  // Set the lock count to its limit and refresh the checksum as the heap does.
  unsigned char *b = bytesOf(h);
  // One more lock would turn 0xFFFFFFFF into 0, and a block in use would look unlocked.
  std::memset(b + kMemTestOffLocks, 0xFF, 4);
  uint32_t s = field32(h, kMemTestOffTotal) + field32(h, kMemTestOffSlot) +
               field32(h, kMemTestOffAllocNo) + 0xFFFFFFFFu;
  // The checksum is one byte, the lowest byte of the sum plus the next one: for s = 0x1234 it is
  // 0x34 + 0x12 = 0x46. Without this step the lock would fail for the checksum and not for the
  // count.
  b[kMemTestOffChecksum] = (unsigned char)(s + (s >> 8));
  EXPECT_EQ(_KivMMLock(h, &p, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(reported("Problem : WARNING - This handle has an abnormaly high number of locks!"), 1);
  // Frees the block whatever its lock count is.
  _KivMMFreeLocked(&h, __FILE__, __LINE__);
  EXPECT_EQ(heapState().live, 0u);
}

TEST_F(CheckingHeap, ReportLevelsSilenceLowerPriorityProblems) {
  KivMemHandle h = 0;
  // The call answers the level that was in force before, here the 3 that is set at the start.
  EXPECT_EQ(kivMemSetReportLevel(2), 3);
  EXPECT_EQ(_KivMMAlloc(0, &h, 0, __FILE__, __LINE__), KIV_MM_ERROR);
  // At level 2 a size of 0 and one that is too large still fail, but without a report.
  EXPECT_EQ(_KivMMAlloc(0xFFFFFFF0u, &h, 0, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(reported("Problem :"), 0);
  ASSERT_EQ(_KivMMAlloc(4, &h, 0, __FILE__, __LINE__), 0);
  EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), KIV_MM_ERROR);  // level 1 still reported
  EXPECT_EQ(reported("Problem : The passed handle's lock count is 0."), 1);

  log.clear();
  // Level 0 also silences the unlock problem that level 2 let through.
  EXPECT_EQ(kivMemSetReportLevel(0), 2);
  EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), KIV_MM_ERROR);
  KivMemHandle none = 0;
  EXPECT_EQ(_KivMMAlloc(0, &none, 0, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_TRUE(log.lines().empty());
  // 7 is above the highest level and is taken as 3, as the next call's answer shows. The 0
  // answered here is the level before it.
  EXPECT_EQ(kivMemSetReportLevel(7), 0);
  EXPECT_EQ(kivMemSetReportLevel(3), 3);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

TEST_F(CheckingHeap, TooLargeAllocationIsReported) {
  KivMemHandle h = 5;
  EXPECT_EQ(_KivMMAlloc(0xFFFFFFFFu, &h, 0, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(reported("Problem : Requested memory size is too large, ask for less!"), 1);
  // Adding the header to SIZE_MAX would wrap around to a small size; the call answers 0 instead.
  EXPECT_EQ(kivMMAllocDirect(SIZE_MAX, 0), 0u);
}

TEST_F(CheckingHeap, ReportsGoToTheReportFileWhenItIsOn) {
  std::string const dir = makeTempDir("/tmp", "memtest");
  ASSERT_FALSE(dir.empty());
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The report file has no folder in its name and is made in the current one, so the test moves to
  // a folder of its own.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The last argument switches the reports from the log to the file.
  kivMemSetGuard(16, 1, 0, 1);
  KivMemHandle h = 0;
  EXPECT_EQ(_KivMMAlloc(0, &h, 0, "file.cpp", 9), KIV_MM_ERROR);
  EXPECT_EQ(_KivMMUnlock(0, "file.cpp", 10), KIV_MM_ERROR);
  kivMemSetGuard(16, 1, 0, 0);
  std::string const content = readWholeFile("memtest.ert");
  // Goes back before the folder is removed, and before checks that could end the test.
  ASSERT_EQ(chdir(previous), 0);
  std::remove((dir + "/memtest.ert").c_str());
  rmdir(dir.c_str());

  std::string const &text = content;
  // A report goes to one place: what stands in the file is not logged as well.
  EXPECT_EQ(reported("Problem :"), 0);
  std::string first =
      "Abort==Debug, Retry==Continue, Ignore==Don't Show\r\n"
      "Handle  : (nil)\r\n"
      "Function  : _KivMMAlloc\r\n"
      "Problem : Requested memory size of 0!\r\n"
      "Source -->  File: file.cpp\t\tLine: 9\r\n";
  ASSERT_EQ(text.compare(0, first.size(), first), 0) << text;
  // One entry ends with date, time and an empty line. The source and the allocation number are
  // optional, since not every report has them.
  std::regex entry(
      "Abort==Debug[^\\n]*\\r\\nHandle  : [^\\r]*\\r\\nFunction  : [^\\r]*\\r\\n"
      "Problem : [^\\r]*\\r\\n(Source[^\\r]*\\r\\n)?(Malloc #: -?\\d+\\r\\n)?"
      "\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\r\\n\\r\\n");
  auto begin = std::sregex_iterator(text.begin(), text.end(), entry);
  size_t covered = 0;
  int entries = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it, ++entries) {
    // Each entry must begin where the one before ended; together with the last check this leaves
    // no stray byte in the file.
    EXPECT_EQ((size_t)it->position(), covered);
    covered += it->length();
  }
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(covered, text.size());
}

// Allocates at the bottom of a chain of calls.
__attribute__((noinline)) KivMemHandle allocateDeep(int depth) {
  // Each level is a call of its own, so a depth of 40 puts 41 frames on the stack.
  if (depth == 0) {
    KivMemHandle h = 0;
    _KivMMAlloc(4, &h, 0, __FILE__, __LINE__);
    return h;
  }
  KivMemHandle h = allocateDeep(depth - 1);
  __asm__ volatile("" ::: "memory");  // keeps the call from becoming a jump
  return h;
}

TEST_F(CheckingHeap, CallerTracesAreKeptWithStack) {
  KivMemHandle plain = allocateDeep(3);
  ASSERT_NE(plain, 0u);
  uint64_t none = 0;
  // The trace field is a pointer inside the header, copied out as bytes so that its alignment does
  // not matter. It is 0 while no traces are kept.
  std::memcpy(&none, bytesOf(plain) + kMemTestOffTrace, 8);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(_KivMMFree(plain, __FILE__, __LINE__), 0);

  kivMemSetOption(KIV_MEM_OPTION_QDALLOC, 0x108);
  // Deeper than the 32 lines allowed below, so the limit is really put to use.
  KivMemHandle h = allocateDeep(40);
  ASSERT_NE(h, 0u);
  char const *trace = nullptr;
  std::memcpy(&trace, bytesOf(h) + kMemTestOffTrace, sizeof trace);
  ASSERT_NE(trace, nullptr);
  std::string text(trace);
  EXPECT_LE(text.size(), 3200u);
  int lines = 0;
  // A line begins with a tab and ends with \r\n. The step of 2 skips that ending, and text without
  // one fails the test.
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text[at], '\t') << text;
    at = end + 2;
  }
  EXPECT_GE(lines, 20);
  EXPECT_LE(lines, 32);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);
}

TEST(CheckingHeapClose, UnfreedBlocksAreReportedAtTheLastClose) {
  useOwnRegistry();
  kivMemSetChecking(1);
  ASSERT_EQ(kivMemInit(), 0);
  // Opens are counted. With two of them, the first close below only lowers the count and the
  // second does the closing check.
  ASSERT_EQ(kivMemInit(), 0);
  kivMemSetGuard(16, 1, 0, 0);
  KivMemHandle a = 0, b = 0, c = 0;
  ASSERT_EQ(_KivMMAlloc(10, &a, 0, "leak.cpp", 1), 0);
  ASSERT_EQ(_KivMMAlloc(20, &b, 1, "leak.cpp", 2), 0);
  ASSERT_EQ(_KivMMAlloc(30, &c, 1, "leak.cpp", 3), 0);
  // Three blocks made and one freed leave the 2 that the report gives.
  ASSERT_EQ(_KivMMFree(c, __FILE__, __LINE__), 0);
  // These two are left unfreed on purpose.
  kept().push_back(a);
  kept().push_back(b);
  LogCapture log;
  EXPECT_EQ(QdmmClose("close.cpp", 7), 0);  // not the last
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(QdmmClose("close.cpp", 8), 0);
  EXPECT_EQ(
      log.count("Problem : Closing check:  The number of mallocs exceed the number of frees!"), 1);
  EXPECT_EQ(log.count("Mallocs - Frees: 2"), 1);
  EXPECT_EQ(log.count("Source -->  File: close.cpp\t\tLine: 8"), 1);
  EXPECT_EQ(log.count("Size: "), 2);
  // 10 bytes of data and 68 of header and trailer; the second block gives 20 + 68 = 88.
  EXPECT_EQ(log.count("Size: 78 bytes"), 1);
  EXPECT_EQ(log.count("Size: 88 bytes"), 1);
  // One entry for the summary and one for each of the two blocks.
  EXPECT_EQ(log.count("Function  : QdmmClose"), 3);
  EXPECT_EQ(log.count("Source -->  File: leak.cpp\t\tLine: 1"), 1);
  EXPECT_EQ(log.count("Source -->  File: leak.cpp\t\tLine: 2"), 1);
  // The dump shows the data: 0x42 ('B') for the first block, zeros for the second.
  EXPECT_EQ(log.count(":: 42 42 42 42 42 42 42 42 42 42 43 44 51 FF   BBBBBBBBBBCDQ. "), 1);
  // A full dump line shows 16 bytes. The second block has 20 zeros, so exactly one line is all
  // zeros.
  EXPECT_EQ(log.count("::  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0   ................ "), 1);
  EXPECT_EQ(heapState().openCount, 0);
  // A close without a matching open is an error.
  EXPECT_EQ(QdmmClose("close.cpp", 9), KIV_MM_ERROR);
  kivMemSetChecking(0);
}

TEST(PlainHeap, HandlesAreThePlainBlocks) {
  // The tests here need checking off, the state in which the other tests leave it.
  ASSERT_FALSE(kivMemCheckingOn());
  KivMemHandle h = 0;
  // Unlike the checking heap, the plain one grants a size of 0 and gives a handle that can be
  // freed.
  ASSERT_EQ(_KivMMAlloc(0, &h, 0, __FILE__, __LINE__), 0);
  ASSERT_NE(h, 0u);
  size_t size = 1;
  EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(_KivMMFree(h, __FILE__, __LINE__), 0);

  void *p = nullptr;
  ASSERT_EQ(_KivMMAllocLocked(10, &h, &p, 1, __FILE__, __LINE__), 0);
  // There is no header in front: handle and data pointer are the same address.
  EXPECT_EQ(p, reinterpret_cast<void *>(h));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  EXPECT_EQ(_KivMMSize(h, &size, __FILE__, __LINE__), 0);
  EXPECT_EQ(size, 10u);
  std::memcpy(p, "123456789", 10);
  KivMemHandle copy = 0;
  ASSERT_EQ(_KivMMDup(h, &copy, __FILE__, __LINE__), 0);
  EXPECT_STREQ(static_cast<char *>(kivMMLockDirect(copy)), "123456789");
  EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);
  EXPECT_EQ(_KivMMUnlock(h, __FILE__, __LINE__), 0);  // unlock does nothing
  ASSERT_EQ(_KivMMRealloc(100, &copy, __FILE__, __LINE__), 0);
  EXPECT_EQ(_KivMMSize(copy, &size, __FILE__, __LINE__), 0);
  EXPECT_EQ(size, 100u);
  // The resize may have moved the block, so the current value of copy is freed, not the one the
  // duplicate gave.
  kivMMFreeDirect(copy);
  _KivMMFreeLocked(&h, __FILE__, __LINE__);
  EXPECT_EQ(h, 0u);
  // Handle 0 is an error here too, and the size is cleared.
  EXPECT_EQ(_KivMMSize(0, &size, __FILE__, __LINE__), KIV_MM_ERROR);
  EXPECT_EQ(size, 0u);
}

TEST(PlainHeap, CopyAllowsOverlap) {
  char text[] = "abcdefgh";
  // Source and target share three bytes. A plain copy from front to back would read bytes it had
  // already overwritten and give abababah.
  kivMemCopy(text + 2, text, 5);
  EXPECT_STREQ(text, "ababcdeh");
  // The other direction: the target lies before the source, where a copy from back to front would
  // go wrong.
  kivMemCopy(text, text + 1, 3);
  EXPECT_STREQ(text, "babbcdeh");
}

}  // namespace
