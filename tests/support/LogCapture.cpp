/*
 * Redirects the library's log sink to an object and collects the text of each line under a mutex,
 * so lines can arrive on one thread while another reads them.
 */
#include "support/LogCapture.h"

LogCapture::LogCapture() { previous_ = kivLogSetSink(&LogCapture::sink, this, &previousContext_); }

// Puts back the saved sink and context, so nested captures must end in reverse order.
LogCapture::~LogCapture() { kivLogSetSink(previous_, previousContext_, nullptr); }

void LogCapture::sink(int, char const *text, void *context) {
  auto *self = static_cast<LogCapture *>(context);
  std::lock_guard<std::mutex> guard(self->mutex_);
  self->lines_.emplace_back(text);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return lines_;
}

int LogCapture::count(std::string const &text) const {
  std::lock_guard<std::mutex> guard(mutex_);
  int n = 0;
  for (auto const &l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  lines_.clear();
}
