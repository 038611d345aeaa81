// The record writer: formats a record into one buffer and hands it to the
// output in one write under the writer's lock.
#include "core/KivLogSink.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/KivLogSinkSystem.h"

uint32_t gKivLoggerMode = 0;

namespace {

constexpr size_t kMaxRecord = 64 * 1024;
constexpr char kCut[] = "...[cut]\n";
constexpr int kUnset = INT_MIN;
char const *const kLevelNames[] = {"error", "warning", "info", "debug"};

struct SinkState {
  std::mutex mutex;
  KivLogSinkFunc sink = nullptr;
  void *context = nullptr;
};

SinkState &sinkState() {
  static SinkState *s = new SinkState;  // lives for the process: logging at exit stays safe
  return *s;
}

std::atomic<bool> gHasSink{false};
std::atomic<KivLogHookFunc> gHook{nullptr};
std::atomic<int> gExplicitLevel{kUnset};
std::atomic<int> gEnvironmentLevel{kUnset};
// The log file's descriptor (-1: standard error) and whether writes to it
// can break (a FIFO); changed under the writer's lock.
std::atomic<int> gOutput{-1};
std::atomic<bool> gOutputMayBreak{false};

// The calling thread's IDs and the text of the last second it logged in.
struct ThreadStamp {
  uint32_t forkGeneration = UINT32_MAX;
  long pid = 0;
  long tid = 0;
  int64_t second = INT64_MIN;
  char secondText[20] = {};
};
thread_local ThreadStamp tStamp;

// A record under construction: a stack buffer, or a heap one for long texts.
class RecordBuffer {
 public:
  explicit RecordBuffer(size_t wanted) {
    if (wanted > sizeof local_) {
      size_t size = wanted < kMaxRecord ? wanted : kMaxRecord;
      if (char *heap = static_cast<char *>(std::malloc(size))) {
        data_ = heap;
        capacity_ = size;
      }
    }
  }
  ~RecordBuffer() {
    if (data_ != local_) std::free(data_);
  }
  RecordBuffer(RecordBuffer const &) = delete;
  RecordBuffer &operator=(RecordBuffer const &) = delete;

  // Appends n bytes when they fit with room for the cut mark; else as
  // many as fit (with partial) or none, and answers false.
  bool append(char const *text, size_t n, bool partial = false) {
    size_t room = capacity_ - sizeof kCut - length_;
    bool fits = n <= room;
    if (!fits && !partial) return false;
    size_t take = fits ? n : room;
    std::memcpy(data_ + length_, text, take);
    length_ += take;
    return fits;
  }
  void finish(bool cut) {
    if (cut) {
      std::memcpy(data_ + length_, kCut, sizeof kCut - 1);
      length_ += sizeof kCut - 1;
    } else {
      data_[length_++] = '\n';
    }
  }
  char const *data() const { return data_; }
  size_t length() const { return length_; }

 private:
  char local_[2048];
  char *data_ = local_;
  size_t capacity_ = sizeof local_;
  size_t length_ = 0;
};

void appendPrefix(RecordBuffer &record, int level) {
  ThreadStamp &s = tStamp;
  uint32_t generation = kivLogSysForkGeneration();
  if (s.forkGeneration != generation) {
    s.forkGeneration = generation;
    s.pid = kivLogSysPid();
    s.tid = kivLogSysTid();
  }
  int64_t second;
  int millisecond;
  kivLogSysNow(&second, &millisecond);
  if (second != s.second) {
    kivLogSysLocalTime(second, s.secondText);
    s.second = second;
  }
  char prefix[128];
  int n = std::snprintf(prefix, sizeof prefix, "%s.%03d kiv[%ld:%ld] %s: ", s.secondText,
                        millisecond, s.pid, s.tid, kLevelNames[level]);
  record.append(prefix, static_cast<size_t>(n));
}

inline bool plainByte(unsigned char c) { return (c >= 0x20 && c != 0x7F) || c == '\t'; }

// The length of the text without one trailing line break.
size_t textLength(char const *text) {
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') {
    --n;
    if (n > 0 && text[n - 1] == '\r') --n;
  }
  return n;
}

// The escaped length of the first n bytes of text.
size_t escapedLength(char const *text, size_t n) {
  size_t length = n;
  for (size_t i = 0; i < n; ++i)
    if (!plainByte(static_cast<unsigned char>(text[i]))) length += 3;
  return length;
}

// Appends the first n bytes of text, escaped; false when it had to be cut.
bool appendText(RecordBuffer &record, char const *text, size_t n) {
  static char const hex[] = "0123456789abcdef";
  size_t start = 0;  // the plain run not yet copied
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool crlf = c == '\r' && i + 1 < n && text[i + 1] == '\n';
    if (plainByte(c)) continue;
    if (!record.append(text + start, i - start, true)) return false;
    if (c == '\n' || crlf) {
      if (!record.append("\n\t", 2)) return false;
      if (crlf) ++i;
    } else {
      char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 0x0F]};
      if (!record.append(escaped, 4)) return false;
    }
    start = i + 1;
  }
  return record.append(text + start, n - start, true);
}

int defaultThreshold() {
  int fromEnvironment = gEnvironmentLevel.load(std::memory_order_relaxed);
  if (fromEnvironment != kUnset) return fromEnvironment;
  // With the debugger window the window shows every line: standard error
  // keeps warnings.
  uint32_t mode = __atomic_load_n(&gKivLoggerMode, __ATOMIC_RELAXED);
  return (mode & 0x05u) == 0x04u ? KIV_LOG_INFO : KIV_LOG_WARNING;
}

void writeRecord(int level, char const *text) {
  size_t length = textLength(text);
  RecordBuffer record(escapedLength(text, length) + 128 + sizeof kCut);
  appendPrefix(record, level);
  bool whole = appendText(record, text, length);
  record.finish(!whole);
  kivLogSysLock();
  int fd = gOutput.load(std::memory_order_relaxed);
  bool mayBreak = gOutputMayBreak.load(std::memory_order_relaxed);
  if (fd < 0) {
    // Standard error may be redirected at any time.
    fd = kivLogSysStderr();
    mayBreak = kivLogSysMayBreak(fd);
  }
  // A reader that left, or a full disk: the record is dropped.
  (void)kivLogSysWrite(fd, record.data(), record.length(), mayBreak);
  kivLogSysUnlock();
}

}  // namespace

void kivLogLine(int level, char const *text) { kivLogLinePieces(level, text, true); }

void kivLogSetHook(KivLogHookFunc hook) { gHook.store(hook, std::memory_order_release); }

void kivLogLinePieces(int level, char const *text, bool shortPieces) {
  if (text == nullptr) text = "";
  if (level < KIV_LOG_ERROR) level = KIV_LOG_ERROR;
  if (level > KIV_LOG_DEBUG) level = KIV_LOG_DEBUG;
  if (KivLogHookFunc hook = gHook.load(std::memory_order_acquire)) hook(level, text, shortPieces);
  if (gHasSink.load(std::memory_order_acquire)) {
    SinkState &s = sinkState();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.sink) {
      s.sink(level, text, s.context);
      return;
    }
  }
  if (level > kivLogThreshold()) return;
  writeRecord(level, text);
}

void kivLogf(int level, char const *format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  kivLogLine(level, buffer);
}

KivLogSinkFunc kivLogSetSink(KivLogSinkFunc sink, void *context, void **previousContext) {
  SinkState &s = sinkState();
  std::lock_guard<std::mutex> guard(s.mutex);
  KivLogSinkFunc old = s.sink;
  if (previousContext) *previousContext = s.context;
  s.sink = sink;
  s.context = context;
  gHasSink.store(sink != nullptr, std::memory_order_release);
  return old;
}

void kivLogSetLevel(int level) {
  bool valid = level >= KIV_LOG_OFF && level <= KIV_LOG_DEBUG;
  gExplicitLevel.store(valid ? level : kUnset, std::memory_order_relaxed);
}

int kivLogThreshold() {
  int level = gExplicitLevel.load(std::memory_order_relaxed);
  return level != kUnset ? level : defaultThreshold();
}

int kivLogParseLevel(char const *text, int *level) {
  static char const *const names[] = {"off", "error", "warning", "info", "debug"};
  if (text == nullptr) return -1;
  if (text[0] >= '0' && text[0] <= '3' && text[1] == 0) {
    *level = text[0] - '0';
    return 0;
  }
  for (int i = 0; i < 5; ++i) {
    char const *a = text;
    char const *b = names[i];
    while (*a && *b && (*a | 0x20) == *b) ++a, ++b;
    if (*a == 0 && *b == 0) {
      *level = i - 1;
      return 0;
    }
  }
  return -1;
}

int kivLogSetFile(char const *path) {
  int fd = -1;
  if (path != nullptr && path[0] != 0) {
    int error = kivLogSysOpen(path, &fd);
    if (error != 0) {
      char reason[160];
      kivLogSysErrorText(error, reason, sizeof reason);
      kivLogf(KIV_LOG_ERROR,
              "Cannot open the log file \"%.3000s\" (%s): the log stays where it was", path,
              reason);
      return error;
    }
  }
  bool mayBreak = fd >= 0 && kivLogSysMayBreak(fd);
  kivLogSysLock();
  int old = gOutput.exchange(fd, std::memory_order_relaxed);
  gOutputMayBreak.store(mayBreak, std::memory_order_relaxed);
  kivLogSysUnlock();
  if (old >= 0) kivLogSysClose(old);
  return 0;
}

void kivLogReadEnvironment() {
  int level = kUnset;
  char const *text = kivLogSysEnv("KIV_LOG_LEVEL");
  if (text && kivLogParseLevel(text, &level) != 0) {
    level = kUnset;
    kivLogf(KIV_LOG_WARNING, "KIV_LOG_LEVEL \"%.64s\" is no log level: ignored", text);
  }
  gEnvironmentLevel.store(level, std::memory_order_relaxed);
  if (char const *path = kivLogSysEnv("KIV_LOG_FILE")) {
    if (path[0] != 0) kivLogSetFile(path);
  }
}
