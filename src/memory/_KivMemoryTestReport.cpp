// Reports and caller traces of the checking heap.
//
// A report is a short text naming the operation, the problem, the caller's
// source file and line and the block's allocation number. It goes to the log,
// one log line per text line, or is appended to "memtest.ert" in the current
// folder when the report-file switch is on. Reports never allocate through the
// library's heap: the logger may itself use memory handles, so a report raised
// while the same thread is already reporting goes to stderr alone.
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/KivLogSink.h"
#include "memory/KivMemoryLinux.h"
#include "memory/KivMemoryOptions.h"
#include "memory/_KivMemoryTest.h"

namespace kiv {
namespace {

// Turns a checking-heap problem or a leftover block into a fixed-layout text and delivers it to
// the log, the report file or stderr. memTestReport and memTestReportDump build the text in a
// stack buffer and hand it to emit, which picks the outlet and guards against a report raised
// inside a report. The level and the file switch are process-wide atomics, while the reporting
// flag belongs to one thread. Traces are collected separately by memTestCaptureTrace, and a dump
// receives the finished text. The name table below is indexed by MemTestOp.
char const *const kOperationNames[13] = {
    "_KivMMAlloc", "_KivMMAllocLocked", "_KivMMRealloc", "_KivMMFree", "_KivMMFreeLocked",
    "_KivMMLock",  "_KivMMSize",        "_KivMMUnlock",  "QdmmClose",  "QdmmFarMalloc",
    "QdmmFarFree", "_KivMMDup",         "TKAssert"};

// Indexed by the problem number of a report, so the order is fixed. Entries 26 and 27 are lead-ins
// to a source line, not problems of their own.
char const *const kProblemTexts[28] = {
    "The handle array is full!",
    "A handle with a value of _KIV_MM_NULL_HANDLE was passed!",
    "Failed malloc/realloc.  The system reports that it is out of memory!",
    "A bad memory header (-1QDC) was detected!",
    "A bad check sum of the header values was detected!",
    "A bad memory trailer (CDQ-1) was detected!",
    "Cannot lock given handle!",
    "The passed handle is still locked.  It may not be freed!",
    "The passed handle has already been freed!",
    "The passed handle's lock count is 0.  May not be unlocked again!",
    "WARNING - This handle has an abnormaly high number of locks!",
    "Closing check:  The number of mallocs exceed the number of frees!",
    "Closing check:  A non-freed handle was found!",
    "Closing check:  A non-freed handle was found that is corrupted!",
    "Memory was changed while the handle was unlocked!",
    "Internal Lock error - cannot temporarily lock handle!",
    "Requested memory size is too large, ask for less!",
    "Requested memory size of 0!",
    "Handle had multiple lock count!",
    "Referencing a NULL pointer!",
    "Referencing an expired struct!",
    "Referencing an invalid struct!",
    "Invalid boolean value!",
    "Accessing null memory handle!",
    "Integer out of range!",
    "Invalid condition!",
    "...the memory was (re-)allocated at: ",
    "...the most recent lock-sequence originated at: "};

char const kFirstLine[] = "Abort==Debug, Retry==Continue, Ignore==Don't Show\r\n";
char const kReportFile[] = "memtest.ert";

// A threshold: a report passes when its level is not above this value, so 0 lets through just
// level 0 and 3 admits levels 0 to 3.
std::atomic<long> gReportLevel{3};
std::atomic<int> gReportFile{0};
std::atomic<bool> gFirstReportLogged{false};
thread_local bool tReporting = false;

// A text built in place, cut silently at its capacity.
template <size_t N>
struct Text {
  char data[N];
  // Excludes the terminator and stays at N - 1 or below.
  size_t length = 0;
  Text() { data[0] = 0; }
  void add(char const *format, ...) __attribute__((format(printf, 2, 3))) {
    if (length + 1 >= N) return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(data + length, N - length, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf answers the length the full text would have had, not what it stored. With N =
    // 1024, length 1000 and a 50-character piece, 23 characters fit and length becomes 1023;
    // adding 50 would point past the buffer.
    length = (size_t)n < N - length ? length + (size_t)n : N - 1;
  }
  // Goes through "%s" so that a percent sign in the text is not read as a format.
  void addRaw(char const *text) { add("%s", text); }
};

// Appends the text and a time stamp, under an exclusive lock on the file
// (waiting at most 100 ms; without the lock nothing is written).
void appendToReportFile(char const *text, size_t length) {
  int fd = kivMemFileOpenAppend(kReportFile);
  if (fd < 0) return;
  if (kivMemFileLock(fd, 100) == 0) {
    kivMemFileWrite(fd, text, length);
    std::tm local;
    char stamp[64];
    if (kivMemLocalTime(&local) == 0) {
      // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the % 100 (125 prints as
      // 25).
      int n = std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d %02d:%02d:%02d\r\n\r\n",
                            local.tm_mon + 1, local.tm_mday, local.tm_year % 100, local.tm_hour,
                            local.tm_min, local.tm_sec);
      if (n > 0) kivMemFileWrite(fd, stamp, (size_t)n);
    }
  }
  // Reached with and without the lock, so a timeout does not leave the descriptor open.
  kivMemFileUnlockClose(fd);
}

// One log line per text line; the line ends are dropped.
void logReport(char const *text) {
  // The exchange lets exactly one caller see false, so the notice appears once per process even
  // when threads report together.
  if (!gFirstReportLogged.exchange(true, std::memory_order_relaxed))
    kivLogLine(0,
               "WIN32 Memory Testing: memory reports are written to the log and answered "
               "Retry (continue)");
  char line[512];
  char const *p = text;
  while (*p) {
    char const *end = std::strstr(p, "\r\n");
    size_t n = end ? (size_t)(end - p) : std::strlen(p);
    // A line of 600 characters is logged as its first 511; p still moves on by the full 600, so
    // the rest is dropped and not logged as a second line.
    size_t cut = n < sizeof line - 1 ? n : sizeof line - 1;
    std::memcpy(line, p, cut);
    line[cut] = 0;
    kivLogLine(0, line);
    p += n;
    if (end) p += 2;
  }
}

void emit(char const *text, size_t length, bool toFile) {
  if (tReporting) {
    kivMemFileWrite(kivMemStderr, text, length);
    return;
  }
  // Must be set before either outlet runs, because the logger can come back here on this thread.
  // Other threads have their own flag and are not held up.
  tReporting = true;
  if (toFile)
    appendToReportFile(text, length);
  else
    logReport(text);
  tReporting = false;
}

}  // namespace

long memTestReportLevel() { return gReportLevel.load(std::memory_order_relaxed); }

long memTestSetReportLevel(long level) {
  if (level < 0 || level > 2) level = 3;
  // One atomic step, so the level answered is the one this call replaced.
  return gReportLevel.exchange(level, std::memory_order_relaxed);
}

int memTestReportFileOn() { return gReportFile.load(std::memory_order_relaxed); }
void memTestSetReportFile(int on) { gReportFile.store(on ? 1 : 0, std::memory_order_relaxed); }

void memTestReport(MemTestReport const &r) {
  if (r.level > memTestReportLevel()) return;
  // Both numbers index the tables above; a report outside them is dropped.
  if (r.problem < 0 || r.problem > 27 || r.op < 0 || r.op > 12) return;
  Text<1024> text;
  text.addRaw(kFirstLine);
  text.add("Handle  : %p\r\n", reinterpret_cast<void *>(r.handle));
  text.add("Function  : %s\r\n", kOperationNames[r.op]);
  text.add("Problem : %s\r\n", kProblemTexts[r.problem]);
  text.add("Source -->  File: %.127s\t\tLine: %d\r\n", r.file ? r.file : "Unknown", (int)r.line);
  if (r.problem == 11)
    text.add("Mallocs - Frees: %d\r\n", (int)r.difference);
  else if (r.allocNo != -1)
    text.add("Malloc #: %d\r\n", (int)(uint32_t)r.allocNo);
  // Problems 0 (table full) and 2 (out of memory) go to the log even when the file switch is on.
  bool toFile = memTestReportFileOn() && r.problem != 0 && r.problem != 2;
  emit(text.data, text.length, toFile);
}

void memTestReportDump(MemTestDump const &d) {
  char hex[16 * 3 + 1];
  char chars[16 + 1];
  size_t h = 0;
  int n = d.byteCount < 0 ? 0 : (d.byteCount > 16 ? 16 : d.byteCount);
  for (int i = 0; i < n; ++i) {
    // Each byte takes exactly three characters, padded with a space and not a zero: 0x0A becomes "
    // A ". That is why h grows by 3 and 16 bytes need 48 characters and a terminator.
    std::snprintf(hex + h, sizeof hex - h, "%2X ", d.bytes[i]);
    h += 3;
    unsigned char c = d.bytes[i];
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    chars[i] = plain ? (char)c : '.';
  }
  hex[h] = 0;
  chars[n] = 0;

  Text<2048 + 3300> text;
  text.addRaw(kFirstLine);
  text.add("Handle  : %p  :: %s  %s \r\n", reinterpret_cast<void *>(d.handle), hex, chars);
  text.add("Function  : %s\r\n", kOperationNames[kMemTestOpClose]);
  text.add("Problem : %s\r\n", kProblemTexts[26]);
  // Without a file the whole source line is left out, where memTestReport would print "Unknown".
  if (d.file) text.add("Source -->  File: %.127s\t\tLine: %d\r\n", d.file, (int)d.line);
  text.add("Malloc #: %d\r\n", (int)d.allocNo);
  text.add("Size: %d bytes\r\n", (int)d.total);
  // The trace is added whole or not at all: after 300 characters of report, one of up to 1747
  // still goes in.
  if (d.trace && text.length + std::strlen(d.trace) < 2048) text.addRaw(d.trace);
  emit(text.data, text.length, memTestReportFileOn() != 0);
}

bool memTestTracesOn() { return (kivMemOption(KIV_MEM_OPTION_QDALLOC) & KIV_MEM_DIAG_STACK) != 0; }

void memTestWarmUpTraces() {
  // The frames are thrown away; the call is made for its side effect of having taken a backtrace
  // once.
  void *frame[2];
  kivMemBacktrace(frame, 2);
}

char *memTestCaptureTrace(int skip) {
  constexpr int kFrames = 32;
  constexpr size_t kLimit = 3200;
  void *frames[kFrames + 8];
  if (skip < 0) skip = 0;
  if (skip > 8) skip = 8;
  // Asks for the skipped frames on top of the 32 wanted, up to the 40 the array holds, so skipping
  // does not shorten the trace.
  int count = kivMemBacktrace(frames, kFrames + skip);
  char text[kLimit + 1];
  size_t length = 0;
  for (int i = skip; i < count; ++i) {
    char line[160];
    uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
    char const *name;
    uintptr_t start;
    int n;
    if (kivMemSymbolOf(frames[i], &name, &start) == 0)
      n = std::snprintf(line, sizeof line, "\t%.100s + %" PRIXPTR "\r\n", name, address - start);
    else
      n = std::snprintf(line, sizeof line, "\t0x%016" PRIXPTR "\r\n", address);
    // Stops before the first line that would pass the limit, so the text ends on a complete line.
    if (n <= 0 || length + (size_t)n > kLimit) break;
    std::memcpy(text + length, line, (size_t)n);
    length += (size_t)n;
  }
  if (length == 0) return nullptr;
  // Plain malloc and not a memory handle, so a trace does not itself become a checked block. The
  // caller owns the text; a failed malloc gives null, the same as an empty trace.
  char *copy = static_cast<char *>(std::malloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

}  // namespace kiv
