// Captures the library's log lines for the life of the object.
#ifndef KIV_TEST_LOG_CAPTURE_H
#define KIV_TEST_LOG_CAPTURE_H

#include <mutex>
#include <string>
#include <vector>

#include "core/KivLogSink.h"

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(LogCapture const &) = delete;
  LogCapture &operator=(LogCapture const &) = delete;

  std::vector<std::string> lines() const;
  // Number of captured lines that contain the text.
  int count(std::string const &text) const;
  bool contains(std::string const &text) const { return count(text) > 0; }
  void clear();

 private:
  static void sink(int level, char const *text, void *context);
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  KivLogSinkFunc previous_;
  void *previousContext_ = nullptr;
};

#endif
