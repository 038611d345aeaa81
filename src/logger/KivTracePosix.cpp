// The trace output: each line one syslog datagram (LOG_USER, LOG_DEBUG)
// "<15>Mmm dd hh:mm:ss kiv[<pid>]: text" on a Unix datagram socket, to
// $KIV_TRACE_SOCKET or else /dev/log. Sending takes no lock and never
// blocks; a failed send drops the line.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "logger/KivLoggerWindow.h"

namespace {

constexpr size_t kMaxText = 8000;
constexpr char kCut[] = "...[cut]";

// The target is written by kivTraceOpen while no line is traced (the
// logger's hook is off then) and read by senders.
sockaddr_un gTarget;
std::atomic<bool> gHasTarget{false};
std::atomic<int> gSocket{-1};

// The text as a record shows it: a line break continues on a line that
// starts with a tab, other control bytes as "\x" and two hex digits, one
// trailing line break dropped; cut at kMaxText bytes.
void appendCleaned(std::string &out, char const *text) {
  static char const hex[] = "0123456789abcdef";
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') {
    --n;
    if (n > 0 && text[n - 1] == '\r') --n;
  }
  size_t const start = out.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (out.size() - start >= kMaxText) {
      out.resize(start + kMaxText);
      out.append(kCut);
      return;
    }
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') continue;
    if (c == '\n') {
      out.append("\n\t");
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 0x0F]};
      out.append(escaped, 4);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (out.size() - start > kMaxText) {
    out.resize(start + kMaxText);
    out.append(kCut);
  }
}

}  // namespace

void kivTraceOpen() {
  gHasTarget.store(false, std::memory_order_release);
  char const *path = secure_getenv("KIV_TRACE_SOCKET");
  if (path == nullptr || path[0] == 0) path = "/dev/log";
  size_t n = std::strlen(path);
  if (n >= sizeof gTarget.sun_path) return;  // too long: no trace
  std::memset(&gTarget, 0, sizeof gTarget);
  gTarget.sun_family = AF_UNIX;
  std::memcpy(gTarget.sun_path, path, n + 1);
  if (gSocket.load(std::memory_order_acquire) < 0) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    int expected = -1;
    if (!gSocket.compare_exchange_strong(expected, fd)) close(fd);
  }
  gHasTarget.store(true, std::memory_order_release);
}

void kivTraceSend(char const *text) {
  if (!gHasTarget.load(std::memory_order_acquire)) return;
  int fd = gSocket.load(std::memory_order_acquire);
  if (fd < 0) return;
  static char const *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return;
  char header[64];
  int h = std::snprintf(
      header, sizeof header, "<15>%s %2d %02d:%02d:%02d kiv[%ld]: ", months[local.tm_mon % 12],
      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(getpid()));
  std::string datagram(header, static_cast<size_t>(h));
  appendCleaned(datagram, text == nullptr ? "" : text);
  (void)sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<sockaddr const *>(&gTarget), sizeof gTarget);
}
