// The rows of the debugger page: lines cut into pieces, kept in a bounded
// ring under a leaf mutex.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/KivLogSinkSystem.h"
#include "logger/KivLoggerWindow.h"

namespace {

char const *const kLevelNames[] = {"error", "warning", "info", "debug"};

struct Ring {
  std::mutex mutex;
  std::deque<KivLogRow> rows;
  size_t bytes = 0;
  uint64_t next = 1;
  uint64_t dropped = 0;
  bool open = false;
};

Ring &ring() {
  static Ring *r = new Ring;  // lives for the process: logging at exit stays safe
  return *r;
}

std::atomic<KivLogRingSignal> gSignal{nullptr};
std::atomic<bool> gSignalPending{false};

// The time column of the calling thread, made once per second.
struct TimeStamp {
  int64_t second = INT64_MIN;
  char text[16] = {};
};
thread_local TimeStamp tTime;

char const *timeColumn() {
  int64_t second;
  int millisecond;
  kivLogSysNow(&second, &millisecond);
  TimeStamp &t = tTime;
  if (second != t.second) {
    char local[20];  // "YYYY-MM-DD HH:MM:SS"
    kivLogSysLocalTime(second, local);
    std::snprintf(t.text, sizeof t.text, "%.2s/%.2s %.8s", local + 5, local + 8, local + 11);
    t.second = second;
  }
  return t.text;
}

// Appends the pieces under the ring's lock; answers whether any was kept.
bool appendPieces(std::vector<std::string> &pieces, int level) {
  char thread[24];
  std::snprintf(thread, sizeof thread, "0x%lX", kivLogSysTid());
  char const *time = timeColumn();
  Ring &r = ring();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (!r.open) return false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    bool last = i + 1 == pieces.size();
    KivLogRow row{r.next++,           std::move(pieces[i]), last,
                  last ? thread : "", last ? time : "",     level};
    r.bytes += row.text.size();
    r.rows.push_back(std::move(row));
  }
  while (r.rows.size() > kivLogRingMaxRows || (r.bytes > kivLogRingMaxBytes && r.rows.size() > 1)) {
    r.bytes -= r.rows.front().text.size();
    r.rows.pop_front();
    ++r.dropped;
  }
  return true;
}

}  // namespace

void kivLogRingAppendLine(int level, char const *text, bool shortPieces) {
  if (!kivLogRingIsOpen()) return;
  if (text == nullptr) text = "";
  if (level < 0 || level > 3) level = level < 0 ? 0 : 3;
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') {
    --n;
    if (n > 0 && text[n - 1] == '\r') --n;
  }
  size_t const limit = shortPieces ? 64 : 4095;
  std::vector<std::string> pieces;
  std::string piece;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n') {
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
      pieces.push_back(std::move(piece));
      piece.clear();
      continue;
    }
    size_t width = c == '\t' ? 3 : 1;
    if (piece.size() + width > limit) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
    if (c == '\t')
      piece.append("   ");
    else
      piece.push_back(c);
  }
  pieces.push_back(std::move(piece));
  if (!appendPieces(pieces, level)) return;
  KivLogRingSignal signal = gSignal.load(std::memory_order_acquire);
  if (signal != nullptr && !gSignalPending.exchange(true, std::memory_order_acq_rel)) signal();
}

void kivLogRingOpen(bool open) {
  Ring &r = ring();
  std::deque<KivLogRow> old;
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    r.open = open;
    old.swap(r.rows);
    r.bytes = 0;
    r.dropped = 0;
  }
}

bool kivLogRingIsOpen() {
  Ring &r = ring();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.open;
}

uint64_t kivLogRingCopy(uint64_t from, size_t max, std::vector<KivLogRow> *out, uint64_t *dropped) {
  Ring &r = ring();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (dropped != nullptr) *dropped = r.dropped;
  if (out != nullptr && !r.rows.empty()) {
    uint64_t first = r.rows.front().sequence;
    size_t at = from > first ? static_cast<size_t>(from - first) : 0;
    for (; at < r.rows.size() && max > 0; ++at, --max) out->push_back(r.rows[at]);
  }
  return r.next;
}

void kivLogRingSetSignal(KivLogRingSignal signal) {
  gSignalPending.store(false, std::memory_order_relaxed);
  gSignal.store(signal, std::memory_order_release);
}

void kivLogRingTakeSignal() { gSignalPending.store(false, std::memory_order_release); }
