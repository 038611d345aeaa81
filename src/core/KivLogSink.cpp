#include "core/KivLogSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct SinkState {
  std::mutex mutex;
  KivLogSinkFunc sink = nullptr;
  void *context = nullptr;
};

SinkState &state() {
  static SinkState *s = new SinkState;  // lives for the process: logging at exit stays safe
  return *s;
}

}  // namespace

void kivLogLine(int level, char const *text) {
  SinkState &s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.sink) {
    s.sink(level, text ? text : "", s.context);
    return;
  }
  std::fprintf(stderr, "kiv[%d] %s\n", level, text ? text : "");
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
  SinkState &s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  KivLogSinkFunc old = s.sink;
  if (previousContext) *previousContext = s.context;
  s.sink = sink;
  s.context = context;
  return old;
}
