// The debugger page's server: one native thread that accepts on 127.0.0.1,
// reads one request per connection with the limits below, checks Host,
// Origin, Sec-Fetch-Site and the token before any route, and answers with
// "Connection: close"; event streams stay open and get the rows as they
// come. Its storage is the standard library's: it serves after the memory
// manager ended, and counts in no accounting.
#include <KivProcess.h>
#include <KivString.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/KivInstanceHooks.h"
#include "events/KivEventTiming.h"
#include "logger/KivDebugPageSystem.h"
#include "logger/KivLoggerWindow.h"

namespace {

// One thread runs serve and owns the connections, so they need no lock. Other threads change the
// Server fields under its mutex or raise stateVersion, then signal the event counter to wake the
// loop. A request passes through parse and respond, which leave the answer in the connection's out
// buffer, and flushOut sends as much as the socket takes. For event streams pushStream adds new
// rows and state to the same buffer. kivDebugPageStart fills the Server fields before it creates
// the thread, and kivDebugPageStop joins the thread before it clears them.
constexpr size_t kMaxConnections = 16;
constexpr size_t kMaxStreams = 4;
constexpr size_t kMaxRequestLine = 4096;
constexpr size_t kMaxHeaderBytes = 8192;
constexpr size_t kMaxHeaderLines = 64;
constexpr int64_t kRequestTimeMs = 5000;
constexpr int64_t kBeatMs = 15000;
constexpr size_t kMaxBehind = 1u << 20;
constexpr size_t kRowsPerAnswer = 2000;

char const *const kLevelNames[] = {"error", "warning", "info", "debug"};

// One client of the serving thread. It first collects input in in; once answered is set, only out
// matters, and the connection closes when out is empty unless it is a stream.
struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  int64_t started = 0;
  bool answered = false;
  bool stream = false;
  // For a stream, the sequence number of the first log row it has not been given.
  uint64_t from = 0;
  // The stateVersion last sent on this stream. The version starts at 1 and only rises, so 0 means
  // that no state was sent yet.
  uint64_t stateSeen = 0;
  int64_t lastBeat = 0;
  // Marks the connection for closing at the end of the pass, so that nothing is erased while serve
  // still walks the vector.
  bool drop = false;
};

struct Server {
  std::mutex mutex;  // the fields below
  std::condition_variable changed;
  // Cleared by kivDebugPageStop, or by a close command outside the closing phase. The loop ends
  // when it is false.
  bool serving = false;
  // A client sent the close command; kivDebugPageWaitClose waits for this.
  bool closeAsked = false;
  // Set once kivDebugPageWaitClose runs. From then on a close command only ends that wait and
  // leaves the page serving.
  bool closing = false;
  bool stop = false;
  std::thread thread;
  int listening = -1;
  unsigned short port = 0;
  std::string token;
  std::atomic<uint64_t> stateVersion{1};
};

Server &server() {
  // Never deleted, so no destructor runs at exit for the std::thread member, which would call
  // std::terminate if it were still joinable.
  static Server *s = new Server;  // lives for the process
  return *s;
}

// One event counter for the process: the ring's signal may run on any
// thread at any time, so it is never closed.
std::atomic<int> gEvent{-1};

// Does nothing while gEvent is -1, so kivDebugPageStateChanged may be called before a page was
// ever started.
void ringSignal() {
  int fd = gEvent.load(std::memory_order_acquire);
  if (fd >= 0) kivPageEventSignal(fd);
}

// Text for the page: bytes that are not UTF-8 as U+FFFD, control bytes as
// "\xNN", as a JSON string.
void appendJsonText(std::string &out, std::string const &text) {
  static char const hex[] = "0123456789abcdef";
  out.push_back('"');
  size_t const n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      // The C++ literal is two backslashes and an x. A line feed thus goes out as \\x0a, which a
      // JSON parser reads as the four characters \x0a. No raw line break is left in the string,
      // which matters in pushStream, where a break would end the data line.
      out.append("\\\\x");
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0x0F]);
      ++i;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else {
      size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      bool valid = length > 0 && i + length <= n;
      uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      for (size_t k = 1; valid && k < length; ++k) {
        unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80) valid = false;
        code = (code << 6) | (d & 0x3F);
      }
      if (valid) {
        // No overlong forms, surrogates or code points past U+10FFFF.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
          valid = false;
      }
      if (valid) {
        out.append(text, i, length);
        i += length;
      } else {
        // Only one byte is consumed, so a good character right after a broken one is kept. The
        // overlong form E0 80 AF decodes to 0x2F, below 0x800, and gives three replacement
        // characters, one for each byte.
        out.append("\xEF\xBF\xBD");
        ++i;
      }
    }
  }
  out.push_back('"');
}

std::string rowsJson(uint64_t from, uint64_t *next) {
  std::vector<KivLogRow> rows;
  uint64_t dropped = 0;
  bool shown = kivLoggerShown() != 0;
  // While the logger is hidden no rows are asked for and next stays at from, so the client gets
  // the rows it missed once the logger is shown again.
  uint64_t n = kivLogRingCopy(from, shown ? kRowsPerAnswer : 0, &rows, &dropped);
  // An answer may stop at kRowsPerAnswer rows, so next follows the last row copied, not the end of
  // the ring. If that row has sequence 2099, the client continues at 2100.
  if (shown && !rows.empty()) n = rows.back().sequence + 1;
  if (!shown) n = from;
  *next = n;
  std::string out = "{\"next\":" + std::to_string(n) + ",\"dropped\":" + std::to_string(dropped) +
                    ",\"hidden\":" + (shown ? "false" : "true") + ",\"rows\":[";
  bool first = true;
  for (KivLogRow const &r : rows) {
    if (!first) out.push_back(',');
    first = false;
    out += "{\"seq\":" + std::to_string(r.sequence) + ",\"text\":";
    appendJsonText(out, r.text);
    // The level is clamped to the four names: -1 becomes "error" and 7 becomes "debug".
    if (r.hasColumns) {
      out += ",\"thread\":\"" + r.thread + "\",\"time\":\"" + r.time + "\",\"level\":\"" +
             kLevelNames[r.level < 0   ? 0
                         : r.level > 3 ? 3
                                       : r.level] +
             "\"";
    }
    out.push_back('}');
  }
  out += "]}";
  return out;
}

std::string stateJson() {
  Server &s = server();
  bool closing;
  {
    // Held only for the copy. The mutex is not recursive, so a caller must not hold it when it
    // asks for the state.
    std::lock_guard<std::mutex> guard(s.mutex);
    closing = s.closing;
  }
  KivLoggerPlacement p = kivLoggerGetPlacement();
  std::string out = "{\"pinned\":" + std::string(kivLoggerPinned() ? "true" : "false") +
                    ",\"shown\":" + (kivLoggerShown() ? "true" : "false") +
                    ",\"formatting\":" + (kivLoggerFormatting() ? "true" : "false") +
                    ",\"closing\":" + (closing ? "true" : "false") +
                    ",\"placement\":{\"left\":" + std::to_string(p.left) +
                    ",\"top\":" + std::to_string(p.top) + ",\"width\":" + std::to_string(p.width) +
                    ",\"height\":" + std::to_string(p.height) + "},\"services\":[";
  bool first = true;
  for (KivLoggerServiceRow const &row : kivLoggerServiceRows()) {
    if (!first) out.push_back(',');
    first = false;
    out += "{\"tag\":" + std::to_string(row.tag) + ",\"name\":";
    appendJsonText(out, row.name);
    out += ",\"classes\":[";
    for (size_t i = 0; i < row.classes.size(); ++i) {
      if (i > 0) out.push_back(',');
      out += "{\"name\":";
      appendJsonText(out, row.classes[i].first);
      // The second member of a class pair is its bit mask within the service's flags.
      bool on = (row.flags & row.classes[i].second) != 0;
      out += ",\"mask\":" + std::to_string(row.classes[i].second) +
             ",\"on\":" + (on ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// The event timings' table and the tag dictionary belong to the running
// library: the page reads them only between notifyKivInit and
// notifyKivDestroy, under this mutex.
std::mutex gLibraryMutex;
bool gLibraryOpen = false;

std::string timingsJson() {
  std::string out = "{\"timed\":";
  // Held for the whole walk, including the release of each name handle, so that
  // kivDebugPageLibraryOpen(false) waits until the page is done with the table and the tags.
  std::lock_guard<std::mutex> guard(gLibraryMutex);
  bool timed = gLibraryOpen && kivEventTimingMode() == 2;
  out += timed ? "true" : "false";
  out += ",\"events\":[";
  bool first = true;
  uint64_t cursor = 0;
  while (gLibraryOpen) {
    KivEventTimingEntry *e = kivEventTimingNext(&cursor);
    if (e == nullptr) break;
    // The entries may still be counting while they are read. The numbers are therefore no common
    // snapshot of one moment.
    uint32_t action = e->action.load(std::memory_order_acquire);
    if (action == 0) continue;
    KivString name = KivProcess::tagToName(static_cast<long>(action));
    std::string text;
    long n = name.getRealObj() != nullptr ? name.length() : 0;
    if (n > 0) {
      std::vector<unsigned short> units(static_cast<size_t>(n));
      name.getChars(0, n, units.data(), 0);
      // Keeps the low byte of each unit; appendJsonText then replaces what does not form UTF-8.
      for (unsigned short u : units) text.push_back(static_cast<char>(u & 0xFF));
    }
    if (!first) out.push_back(',');
    first = false;
    out += "{\"name\":";
    appendJsonText(out, text);
    out += ",\"id\":" + std::to_string(action) +
           ",\"count\":" + std::to_string(e->count.load(std::memory_order_relaxed));
    if (timed) out += ",\"ns\":" + std::to_string(e->total.load(std::memory_order_relaxed));
    out.push_back('}');
  }
  out += "]}";
  return out;
}

// The instance accounting's class records, copied under lock 16 (there
// are none once the accounting ended), named by class ID.
std::string inspectorJson() {
  std::vector<_KivDebugClassEntry> classes;
  std::vector<std::pair<int32_t, std::string>> names;
  if (_KivDebugTable *t = KivDebuggerLockTable()) {
    // Records and names are copied out, so the JSON is built after the unlock and the table is not
    // held up by it.
    if (t->classes != nullptr) classes.assign(t->classes, t->classes + t->classCount);
    for (long i = 0; t->names != nullptr && i < t->nameCount; ++i)
      if (t->names[i].name != nullptr) names.emplace_back(t->names[i].id, t->names[i].name);
    KivDebuggerUnlockTable();
  }
  std::string out = "{\"classes\":[";
  bool first = true;
  for (_KivDebugClassEntry const &e : classes) {
    std::string name = "<Unknown Class>";
    for (auto const &n : names)
      if (n.first == e.classID) {
        name = n.second;
        break;  // the first name wins
      }
    char const *type = e.side == 0 ? "Real" : e.side == 1 ? "Bridge" : "Unknown";
    if (!first) out.push_back(',');
    first = false;
    out += "{\"name\":";
    appendJsonText(out, name);
    out += std::string(",\"type\":\"") + type + "\",\"created\":" + std::to_string(e.created);
    // Active is the difference of the two counts: 12 created and 9 destroyed give 3. Records of
    // another side report only the created count.
    if (e.side == 0 || e.side == 1)
      out += ",\"active\":" + std::to_string(e.created - e.destroyed) +
             ",\"destroyed\":" + std::to_string(e.destroyed);
    out.push_back('}');
  }
  out += "]}";
  return out;
}

char const *reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 414:
      return "URI Too Long";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Internal Server Error";
  }
}

std::string head(int status, char const *type, size_t length, bool withLength, bool allow) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
  h += std::string("Content-Type: ") + type + "\r\n";
  if (withLength) h += "Content-Length: " + std::to_string(length) + "\r\n";
  if (allow) h += "Allow: GET\r\n";
  // The page's own URL carries the token, so it must not leave in a Referer header, and answers
  // stay out of caches. The content policy admits no inline script or style, which is why /kiv.js
  // and /kiv.css are separate routes.
  h += "Connection: close\r\n"
       "Cache-Control: no-store\r\n"
       "X-Content-Type-Options: nosniff\r\n"
       "Referrer-Policy: no-referrer\r\n"
       "X-Frame-Options: DENY\r\n"
       "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
       "connect-src 'self'; frame-ancestors 'none'\r\n"
       "\r\n";
  return h;
}

void answer(Connection &c, int status, char const *type, std::string const &body,
            bool allow = false) {
  c.out = head(status, type, body.size(), true, allow) + body;
  c.answered = true;
}

void fail(Connection &c, int status, char const *reason) {
  // HTTP requires an Allow header with status 405, so that status alone adds it.
  answer(c, status, "text/plain; charset=utf-8", std::string(reason) + "\n", status == 405);
}

std::string lower(std::string s) {
  for (char &ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

std::string trim(std::string const &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

struct Request {
  std::string method, path, version;
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string const *header(char const *name) const {
    for (auto const &h : headers)
      if (h.first == name) return &h.second;
    return nullptr;
  }
  std::string const *param(char const *name) const {
    for (auto const &q : query)
      if (q.first == name) return &q.second;
    return nullptr;
  }
};

bool constantTimeEqual(std::string const &a, std::string const &b) {
  // The loop always covers the whole of b and never stops at a difference, so the time taken does
  // not tell how many leading characters matched. The expected token must therefore be passed as
  // b.
  unsigned diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < b.size(); ++i)
    diff |= static_cast<unsigned char>(i < a.size() ? a[i] : 0) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

bool hostAllowed(std::string const &value, unsigned short port) {
  std::string v = lower(trim(value));
  std::string name = v;
  size_t colon = v.rfind(':');
  if (colon != std::string::npos) {
    name = v.substr(0, colon);
    std::string digits = v.substr(colon + 1);
    // At most five digits, so std::stoul below can neither fail nor overflow.
    if (digits.empty() || digits.size() > 5) return false;
    for (char ch : digits)
      if (ch < '0' || ch > '9') return false;
    if (std::stoul(digits) != port) return false;
  }
  return name == "127.0.0.1" || name == "localhost";
}

// Numbers of the query: digits only.
bool number(std::string const *text, uint64_t *value) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum below
  // cannot overflow. On failure *value is left as it was.
  if (text == nullptr || text->empty() || text->size() > 19) return false;
  uint64_t v = 0;
  for (char ch : *text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<uint64_t>(ch - '0');
  }
  *value = v;
  return true;
}

// Parses what arrived: false while the request is not complete (and no
// limit is passed yet).
bool parse(Connection &c, Request &r) {
  // True means that the request is finished, either parsed into r or already answered with an
  // error. The caller has to test c.answered before it uses r.
  size_t lineEnd = c.in.find('\n');
  if (lineEnd == std::string::npos) {
    if (c.in.size() > kMaxRequestLine) fail(c, 414, "Request line too long");
    return c.answered;
  }
  if (lineEnd > kMaxRequestLine) {
    fail(c, 414, "Request line too long");
    return true;
  }
  // Starts one byte before the line feed, because in a request without headers the blank-line
  // pattern begins with the carriage return of the request line itself.
  size_t end = c.in.find("\r\n\r\n", lineEnd - (lineEnd > 0 ? 1 : 0));
  size_t endLength = 4;
  size_t alt = c.in.find("\n\n", lineEnd);
  // Lines may also end in a bare line feed. Whichever blank line comes first ends the headers.
  if (alt != std::string::npos && (end == std::string::npos || alt < end)) {
    end = alt;
    endLength = 2;
  }
  // Without a blank line yet, all that has arrived is measured. Headers that never end are thus
  // refused at the limit and not collected further.
  size_t headerEnd = end == std::string::npos ? c.in.size() : end + endLength;
  std::string headerText = c.in.substr(lineEnd + 1, headerEnd - lineEnd - 1);
  size_t lines = static_cast<size_t>(std::count(headerText.begin(), headerText.end(), '\n'));
  // The blank line that ends the headers is counted too, hence the + 1: 64 header lines give 65
  // line feeds.
  if (headerText.size() > kMaxHeaderBytes || lines > kMaxHeaderLines + 1) {
    fail(c, 431, "Request headers too large");
    return true;
  }
  if (end == std::string::npos) return false;

  std::string line = c.in.substr(0, lineEnd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t s1 = line.find(' ');
  size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
  // The request line must hold exactly two spaces.
  if (s1 == std::string::npos || s2 == std::string::npos ||
      line.find(' ', s2 + 1) != std::string::npos) {
    fail(c, 400, "Malformed request line");
    return true;
  }
  r.method = line.substr(0, s1);
  std::string target = line.substr(s1 + 1, s2 - s1 - 1);
  r.version = line.substr(s2 + 1);
  bool methodOk = !r.method.empty();
  for (char ch : r.method) methodOk = methodOk && ch >= 'A' && ch <= 'Z';
  if (!methodOk || target.empty() || target[0] != '/' ||
      (r.version != "HTTP/1.1" && r.version != "HTTP/1.0")) {
    fail(c, 400, "Malformed request line or unsupported version");
    return true;
  }
  size_t q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) {
    std::string query = target.substr(q + 1);
    size_t at = 0;
    // The query "t=ab&&x" gives the pairs (t, ab) and (x, empty); the empty part is passed over.
    // Values stay as sent, without percent decoding, which is enough for a hexadecimal token and
    // decimal numbers.
    while (at <= query.size()) {
      size_t amp = query.find('&', at);
      std::string part = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
      size_t eq = part.find('=');
      if (!part.empty())
        r.query.emplace_back(part.substr(0, eq),
                             eq == std::string::npos ? std::string() : part.substr(eq + 1));
      if (amp == std::string::npos) break;
      at = amp + 1;
    }
  }
  size_t at = 0;
  std::string block = c.in.substr(lineEnd + 1, end - lineEnd - 1 + (endLength == 4 ? 1 : 0));
  while (at < block.size()) {
    size_t nl = block.find('\n', at);
    std::string h = block.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? block.size() : nl + 1;
    if (!h.empty() && h.back() == '\r') h.pop_back();
    if (h.empty()) continue;
    size_t colon = h.find(':');
    // A line that starts with a space or tab would continue the header before it, and such folding
    // is refused.
    if (colon == std::string::npos || colon == 0 || h[0] == ' ' || h[0] == '\t') {
      fail(c, 400, "Malformed header line");
      return true;
    }
    r.headers.emplace_back(lower(h.substr(0, colon)), trim(h.substr(colon + 1)));
  }
  int hosts = 0;
  for (auto const &h : r.headers) {
    if (h.first == "host") ++hosts;
    if (h.first == "transfer-encoding") {
      fail(c, 400, "A request body is not accepted");
      return true;
    }
    // Nothing here reads a body, so only a length of 0 is accepted.
    if (h.first == "content-length") {
      uint64_t length = 0;
      if (!number(&h.second, &length) || length > 0) {
        fail(c, 400, "A request body is not accepted");
        return true;
      }
    }
  }
  // HTTP/1.1 requires the Host header, while HTTP/1.0 may come without it.
  if (hosts > 1 || (hosts == 0 && r.version == "HTTP/1.1")) {
    fail(c, 400, "Exactly one Host header is required");
    return true;
  }
  return true;
}

void closeAsked();

void respond(Connection &c, Request const &r, size_t streams) {
  Server &s = server();
  // Port and token are read without the mutex: they are set before this thread starts and cleared
  // only after it was joined.
  unsigned short const port = s.port;
  std::string const *host = r.header("host");
  if (host != nullptr && !hostAllowed(*host, port)) return fail(c, 403, "Host not allowed");
  std::string const portText = std::to_string(port);
  if (std::string const *origin = r.header("origin")) {
    std::string o = lower(*origin);
    if (o != "http://127.0.0.1:" + portText && o != "http://localhost:" + portText)
      return fail(c, 403, "Origin not allowed");
  }
  if (std::string const *site = r.header("sec-fetch-site")) {
    std::string v = lower(*site);
    // "none" is a navigation the user began, such as opening the printed URL; "same-origin" is a
    // request by the page itself. A page on another local port sends "same-site" and is refused.
    if (v != "same-origin" && v != "none") return fail(c, 403, "Cross-site request refused");
  }
  std::string const *t = r.param("t");
  if (t == nullptr || !constantTimeEqual(*t, s.token))
    return fail(c, 403, "Token missing or wrong");
  if (r.method != "GET") return fail(c, 405, "Only GET is served");

  uint64_t from = 0;
  if (r.path == "/") {
    std::string html = kivDebugPageHtml;
    // Each search begins at the front again. This ends because the token holds only hexadecimal
    // digits and so cannot contain the mark, which is 7 characters long.
    for (size_t at = html.find("@TOKEN@"); at != std::string::npos; at = html.find("@TOKEN@"))
      html.replace(at, 7, s.token);
    return answer(c, 200, "text/html; charset=utf-8", html);
  }
  if (r.path == "/kiv.js")
    return answer(c, 200, "text/javascript; charset=utf-8", kivDebugPageScript);
  if (r.path == "/kiv.css") return answer(c, 200, "text/css; charset=utf-8", kivDebugPageStyle);
  if (r.path == "/rows") {
    // A missing from means 0, the start of the sequence; only a malformed one is an error.
    if (r.param("from") != nullptr && !number(r.param("from"), &from))
      return fail(c, 400, "from must be a number");
    uint64_t next;
    return answer(c, 200, "application/json", rowsJson(from, &next));
  }
  if (r.path == "/state") return answer(c, 200, "application/json", stateJson());
  if (r.path == "/timings") return answer(c, 200, "application/json", timingsJson());
  if (r.path == "/inspector") return answer(c, 200, "application/json", inspectorJson());
  if (r.path == "/events") {
    if (r.param("from") != nullptr && !number(r.param("from"), &from))
      return fail(c, 400, "from must be a number");
    // This connection is not yet in the count. The cap keeps most of the connection slots for
    // ordinary requests.
    if (streams >= kMaxStreams) return fail(c, 429, "Too many event streams");
    // A stream has no length to announce; its end is the closing of the connection.
    c.out = head(200, "text/event-stream", 0, false, false);
    c.answered = true;
    c.stream = true;
    c.from = from;
    c.stateSeen = 0;
    c.lastBeat = kivPageNowMs();
    return;
  }
  if (r.path == "/action") {
    std::string const *cmd = r.param("cmd");
    std::string const *on = r.param("on");
    uint64_t onValue = 0;
    bool hasOn = number(on, &onValue) && onValue <= 1;
    if (cmd == nullptr) return fail(c, 400, "cmd is missing");
    if (*cmd == "pin") {
      // Pin toggles, while formatting and logging set the value given in on. A repeated pin
      // request undoes the first.
      kivLoggerSetPinned(!kivLoggerPinned());
    } else if (*cmd == "formatting") {
      if (!hasOn) return fail(c, 400, "on must be 0 or 1");
      kivLoggerSetFormatting(static_cast<int>(onValue));
    } else if (*cmd == "logging") {
      uint64_t tag = 0, index = 0;
      if (!hasOn || !number(r.param("service"), &tag) || !number(r.param("class"), &index))
        return fail(c, 400, "service, class and on are required");
      if (kivLoggerSetLogging(static_cast<long>(tag), static_cast<long>(index),
                              static_cast<int>(onValue)) != 0)
        return fail(c, 404, "No such service or class");
    } else if (*cmd == "close") {
      // The client still gets its answer: serve flushes this connection in the same pass and tests
      // serving only at the start of the next.
      closeAsked();
    } else {
      return fail(c, 400, "Unknown cmd");
    }
    kivDebugPageStateChanged();
    return answer(c, 200, "application/json", "{\"ok\":true}");
  }
  fail(c, 404, "Not found");
}

void pushStream(Connection &c, bool force) {
  Server &s = server();
  if (c.drop) return;
  uint64_t next = c.from;
  // Asks for no rows, only for the sequence number the ring has reached, so an idle pass builds no
  // JSON.
  uint64_t ringNext = kivLogRingCopy(0, 0, nullptr, nullptr);
  if (ringNext > c.from || force) {
    std::string rows = rowsJson(c.from, &next);
    // A hidden logger leaves next at from, and then no event is sent.
    if (next != c.from || force) c.out += "event: rows\ndata: " + rows + "\n\n";
    c.from = next;
  }
  uint64_t version = s.stateVersion.load();
  if (version != c.stateSeen) {
    c.out += "event: state\ndata: " + stateJson() + "\n\n";
    c.stateSeen = version;
  }
  int64_t now = kivPageNowMs();
  // A line that begins with a colon is a comment in the event-stream format, which the browser
  // ignores. It keeps a quiet connection in use and lets a dead one show up as a failed send.
  if (now - c.lastBeat >= kBeatMs) {
    c.out += ": still here\n\n";
    c.lastBeat = now;
  }

  // Bounds the memory a slow reader can hold: more than 1048576 unsent bytes close its stream.
  if (c.out.size() > kMaxBehind) c.drop = true;  // it resumes with from
}

void flushOut(Connection &c) {
  while (!c.out.empty()) {
    long n = kivPageSend(c.fd, c.out.data(), c.out.size());
    if (n < 0) {
      c.drop = true;
      return;
    }
    // The socket takes no more for now. What is left in out makes serve wait for this connection
    // to become writable.
    if (n == 0) return;
    c.out.erase(0, static_cast<size_t>(n));
  }
}

void serve() {
  kivPageNameThread("KIV HTTP Listener");
  Server &s = server();
  std::vector<Connection> connections;
  char buffer[4096];
  int const event = gEvent.load();
  for (;;) {
    bool stopping;
    {
      std::lock_guard<std::mutex> guard(s.mutex);
      stopping = s.stop || !s.serving;
    }
    if (stopping) break;
    // Slot 0 is the listening socket, slot 1 the event counter, and connection i has slot i + 2.
    // wantWrite follows the same order.
    std::vector<int> fds{s.listening, event};
    std::vector<char> wantWrite{0, 0};
    for (Connection const &c : connections) {
      fds.push_back(c.fd);
      wantWrite.push_back(!c.out.empty());
    }
    // Plain arrays, because std::vector<bool> packs its elements and has no bool pointer to pass
    // on.
    std::unique_ptr<bool[]> want(new bool[fds.size()]);
    std::unique_ptr<bool[]> got(new bool[fds.size()]);
    for (size_t i = 0; i < fds.size(); ++i) want[i] = wantWrite[i] != 0;
    kivPageWait(fds.data(), want.get(), fds.size(), 500, got.get());
    bool rowsCame = got[1];
    // The counter is emptied before pushStream reads the ring in this pass, so a signal that comes
    // later wakes the next wait.
    if (rowsCame) {
      kivPageEventDrain(event);
      kivLogRingTakeSignal();
    }
    int64_t const now = kivPageNowMs();
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection &c = connections[i];
      if (got[i + 2]) {
        // A stream is read as well, but only to notice that the client has left; its bytes are
        // discarded.
        if (!c.answered || c.stream) {
          long n = kivPageRecv(c.fd, buffer, sizeof buffer);
          if (n == 0 || n == -2) {
            c.drop = true;
          } else if (n > 0 && !c.answered) {
            c.in.append(buffer, static_cast<size_t>(n));
            Request r;
            size_t streams = 0;
            for (Connection const &o : connections) streams += o.stream ? 1 : 0;
            if (parse(c, r) && !c.answered) respond(c, r, streams);
            if (c.answered) c.in.clear();
          }
        }
      }
      // The 408 answer sets answered, so the deadline fires once and the connection closes after
      // the text is sent.
      if (!c.answered && now - c.started > kRequestTimeMs) fail(c, 408, "Request took too long");
      if (c.stream) pushStream(c, false);
      flushOut(c);
    }
    // New clients are added only after the loop above, since got has no slot for them.
    if (got[0]) {
      // One wake can stand for several waiting clients, so accepting goes on until none is left.
      // Those past kMaxConnections are closed without an answer.
      for (int fd = kivPageAccept(s.listening); fd >= 0; fd = kivPageAccept(s.listening)) {
        if (connections.size() >= kMaxConnections) {
          kivPageClose(fd);
          continue;
        }
        Connection c;
        c.fd = fd;
        c.started = now;
        connections.push_back(std::move(c));
      }
    }
    for (size_t i = 0; i < connections.size();) {
      Connection &c = connections[i];
      if (c.drop || (c.answered && !c.stream && c.out.empty())) {
        kivPageClose(c.fd);
        // Erasing moves the next connection to index i, so i does not advance here.
        connections.erase(connections.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
  // The streams hear that the page ends.
  for (Connection &c : connections) {
    if (c.stream && !c.drop) {
      // Sent with a single attempt: what the socket does not take at once is lost with the close
      // below.
      c.out += "event: closed\ndata: {}\n\n";
      flushOut(c);
    }
    kivPageClose(c.fd);
  }
}

void closeAsked() {
  Server &s = server();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.closeAsked = true;
    // While the library runs, Close ends the page: the serving and the rows.
    if (!s.closing) s.serving = false;
  }
  s.changed.notify_all();
  // Runs after the guard is released, because kivDebugPageServing locks the same mutex. In the
  // closing phase the page is still serving and the ring stays open.
  if (!kivDebugPageServing()) kivLogRingOpen(false);
}

}  // namespace

int kivDebugPageStart(unsigned short port, std::string *url, std::string *error) {
  Server &s = server();
  // Ends a page that is still running and joins its thread, even one that already finished after a
  // close command. Assigning a new std::thread over a joinable one would call std::terminate.
  kivDebugPageStop();
  char text[160];
  if (gEvent.load() < 0) {
    int fd = -1;
    int e = kivPageEventOpen(&fd);
    if (e != 0) {
      kivPageErrorText(e, text, sizeof text);
      *error = text;
      return e;
    }
    gEvent.store(fd);
  }
  unsigned char random[16];
  int e = kivPageRandom(random, sizeof random);
  int listening = -1;
  unsigned short bound = 0;
  // Listens only if the random bytes were obtained. bound is the port in use, and the URL and the
  // Host and Origin checks work with it.
  if (e == 0) e = kivPageListen(port, &listening, &bound);
  if (e != 0) {
    kivPageErrorText(e, text, sizeof text);
    *error = text;
    return e;
  }
  static char const hex[] = "0123456789abcdef";
  std::string token;
  // Each byte becomes two digits, 0x3F becoming "3f", so 16 bytes give a token of 32 characters.
  for (unsigned char b : random) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 0x0F]);
  }
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.listening = listening;
    s.port = bound;
    s.token = token;
    s.serving = true;
    s.stop = false;
    s.closeAsked = false;
    s.closing = false;
  }
  kivLogRingSetSignal(ringSignal);
  s.thread = std::thread(serve);
  *url = "http://127.0.0.1:" + std::to_string(bound) + "/?t=" + token;
  return 0;
}

bool kivDebugPageServing() {
  Server &s = server();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.serving && !s.stop;
}

bool kivDebugPageWaitClose(long seconds) {
  Server &s = server();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.closing = true;
  // Makes each open stream send the state again, now with closing true.
  s.stateVersion.fetch_add(1);
  // Released for the signal, as the woken thread takes the same mutex in serve and stateJson.
  lock.unlock();
  ringSignal();
  lock.lock();
  // The condition is tested before any waiting, so an earlier close request returns at once. With
  // 0 or fewer seconds the present answer is given; after a timeout it is false.
  if (seconds > 0)
    s.changed.wait_for(lock, std::chrono::seconds(seconds),
                       [&] { return s.closeAsked || !s.serving; });
  return s.closeAsked;
}

void kivDebugPageStop() {
  Server &s = server();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.stop = true;
  }
  ringSignal();
  // Joined without the mutex, which the loop needs to see stop. It must not be called from the
  // serving thread, which cannot join itself. The socket is closed only afterwards, when nothing
  // waits on it any more.
  if (s.thread.joinable()) s.thread.join();
  kivLogRingSetSignal(nullptr);
  std::lock_guard<std::mutex> guard(s.mutex);
  kivPageClose(s.listening);
  s.listening = -1;
  s.serving = false;
  s.port = 0;
  s.token.clear();
}

unsigned short kivDebugPagePort() {
  Server &s = server();
  std::lock_guard<std::mutex> guard(s.mutex);
  // After a close command the port field may still be set, so serving decides and the caller gets
  // 0.
  return s.serving ? s.port : 0;
}

std::string kivDebugPageToken() {
  Server &s = server();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.serving ? s.token : std::string();
}

void kivDebugPageLibraryOpen(bool open) {
  // With open false this returns only after a running timingsJson has finished, so the library can
  // then take its tables down.
  std::lock_guard<std::mutex> guard(gLibraryMutex);
  gLibraryOpen = open;
}

void kivDebugPageStateChanged() {
  // Raised before the signal, so that the woken loop already sees the new version.
  server().stateVersion.fetch_add(1);
  ringSignal();
}
