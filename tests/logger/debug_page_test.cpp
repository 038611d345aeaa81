// The debugger page over real HTTP on the loopback: the checks before any
// route, the request limits, the headers of every answer, the routes and
// actions, the event stream, and the page's end at shut-down.
#include <Kiv.h>
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivString.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/KivInstanceHooks.h"
#include "core/KivLogSink.h"
#include "logger/KivLoggerWindow.h"
#include "support/LogCapture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives the caller a connected descriptor to close, or -1 with nothing left open when the
// connection fails. A -1 passed on costs time: send fails at once, but poll skips negative
// descriptors, so readFor runs to its full limit and returns an empty string.
int connectTo(unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Loops because send may take just a part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would end the whole test program.
void sendAll(int fd, std::string const &data) {
  size_t at = 0;
  while (at < data.size()) {
    ssize_t n = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server may close early (a limit passed)
    at += static_cast<size_t>(n);
  }
}

// Reads until the peer closes, or until until() holds, within limit.
std::string readFor(int fd, std::chrono::milliseconds limit,
                    bool (*until)(std::string const &) = nullptr) {
  std::string got;
  auto end = Clock::now() + limit;
  char buffer[65536];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // The clock may pass end between the loop's test and this subtraction, so wait can be zero or
    // negative. The poll call raises such a value to 1 ms, since a negative timeout would mean
    // waiting without end.
    int wait = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (poll(&p, 1, wait < 1 ? 1 : wait) <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // An orderly close (0) and an error (-1) both end the read. The caller gets what arrived
    // before and cannot tell these two from a limit that passed.
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
    // The predicate sees all the text gathered in this call, so a marker split over two recv calls
    // is still found.
    if (until != nullptr && until(got)) break;
  }
  return got;
}

// The status is the three characters after the nine of "HTTP/1.1 ", hence the minimum of 12:
// "HTTP/1.1 404 Not Found" gives 404. An empty or cut answer gives -1, which equals no status the
// tests expect.
int statusOf(std::string const &answer) {
  if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || answer.size() < 12) return -1;
  return std::stoi(answer.substr(9, 3));
}

// Splits at the first blank line. An answer without one gives an empty body, so header text is
// never taken for a body.
std::string bodyOf(std::string const &answer) {
  size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// The library started with the window bit: the page serves.
class DebugPage : public ::testing::Test {
 protected:
  // The port and token are read after init because init starts the page. The fatal assertion keeps
  // the test body from running without a page; TearDown still runs.
  void SetUp() override {
    Kiv::init(0, 1);
    port_ = kivDebugPagePort();
    token_ = kivDebugPageToken();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    // With automatic closing off, destroy waits for a Close from the page, as the DebugPageEnd
    // tests show. Turning it on first keeps the end of each test short.
    KivLogger::setAutoClose(1);
    Kiv::destroy();
    // The mode word is a global, cleared so that nothing set here carries over to later tests in
    // the same process.
    gKivLoggerMode = 0;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // One whole exchange.
  std::string exchange(std::string const &request) {
    int fd = connectTo(port_);
    EXPECT_GE(fd, 0);
    sendAll(fd, request);
    // No predicate is passed: the server ends an answer by closing the connection, so this returns
    // as soon as the answer is complete. The 10 s just bound a server that keeps the connection
    // open.
    std::string got = readFor(fd, std::chrono::seconds(10));
    close(fd);
    return got;
  }
  // extra holds complete header lines, each with its own CRLF, because the blank line that ends
  // the request follows it directly.
  std::string get(std::string const &target, std::string const &extra = "") {
    return exchange("GET " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra + "\r\n");
  }
  // The token goes first and the query behind it: "/rows" with "from=0" becomes
  // "/rows?t=<token>&from=0". The path must therefore not bring a query of its own.
  std::string withToken(std::string const &path, std::string const &query = "") {
    return path + "?t=" + token_ + (query.empty() ? "" : "&" + query);
  }
  unsigned short port_ = 0;
  std::string token_;
  // As a member it is built before SetUp runs, so it catches the URL line that start-up logs.
  LogCapture capture_;
};

TEST_F(DebugPage, TheURLIsLoggedWithANewTokenEachStart) {
  EXPECT_TRUE(std::regex_match(token_, std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(capture_.contains("KIV Debugger page: http://127.0.0.1:" + std::to_string(port_) +
                                "/?t=" + token_));
  std::string url;
  std::string error;
  // Starts the page again while it is already serving. From here on port_ and token_ describe the
  // first start, so the expected URL below is built from values asked for anew.
  ASSERT_EQ(kivDebugPageStart(0, &url, &error), 0);
  std::string second = kivDebugPageToken();
  EXPECT_TRUE(std::regex_match(second, std::regex("[0-9a-f]{32}")));
  EXPECT_NE(second, token_);
  EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(kivDebugPagePort()) + "/?t=" + second);
}

// Each row is sent on a connection of its own. Whatever its status, the answer must carry the same
// protective headers, so a refusal is held to the same rules as a 200.
TEST_F(DebugPage, ChecksLimitsAndErrorsTable) {
  std::string const h = "Host: " + host() + "\r\n";
  std::string const ok = withToken("/state");
  struct Case {
    // Names the row in failure output through SCOPED_TRACE.
    char const *what;
    std::string request;
    int status;
  } const cases[] = {
      {"right token", "GET " + ok + " HTTP/1.1\r\n" + h + "\r\n", 200},
      {"HTTP/1.0 without Host", "GET " + ok + " HTTP/1.0\r\n\r\n", 200},
      {"localhost in any case",
       "GET " + ok + " HTTP/1.1\r\nHost: LocalHost:" + std::to_string(port_) + "\r\n\r\n", 200},
      {"host without a port", "GET " + ok + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200},
      {"same-origin", "GET " + ok + " HTTP/1.1\r\n" + h + "Sec-Fetch-Site: same-origin\r\n\r\n",
       200},
      {"own origin",
       "GET " + ok + " HTTP/1.1\r\n" + h + "Origin: http://localhost:" + std::to_string(port_) +
           "\r\n\r\n",
       200},
      {"no token", "GET /state HTTP/1.1\r\n" + h + "\r\n", 403},
      {"wrong token", "GET /state?t=" + std::string(32, '0') + " HTTP/1.1\r\n" + h + "\r\n", 403},
      {"token prefix", "GET /state?t=" + token_.substr(0, 31) + " HTTP/1.1\r\n" + h + "\r\n", 403},
      {"evil host",
       "GET " + ok + " HTTP/1.1\r\nHost: evil.example:" + std::to_string(port_) + "\r\n\r\n", 403},
      {"other port", "GET " + ok + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 403},
      {"localhost.evil", "GET " + ok + " HTTP/1.1\r\nHost: localhost.evil\r\n\r\n", 403},
      {"evil origin", "GET " + ok + " HTTP/1.1\r\n" + h + "Origin: http://evil.example\r\n\r\n",
       403},
      {"cross-site", "GET " + ok + " HTTP/1.1\r\n" + h + "Sec-Fetch-Site: cross-site\r\n\r\n", 403},
      {"no Host on 1.1", "GET " + ok + " HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET " + ok + " HTTP/1.1\r\n" + h + h + "\r\n", 400},
      {"POST", "POST " + ok + " HTTP/1.1\r\n" + h + "Content-Length: 0\r\n\r\n", 405},
      {"OPTIONS", "OPTIONS " + ok + " HTTP/1.1\r\n" + h + "\r\n", 405},
      {"long request line", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n" + h + "\r\n", 414},
      {"9,000 header bytes",
       "GET " + ok + " HTTP/1.1\r\n" + h + "X-Big: " + std::string(9000, 'b') + "\r\n\r\n", 431},
      {"65 header lines",
       [&] {
         std::string r = "GET " + ok + " HTTP/1.1\r\n" + h;
         // The Host line in h counts too: 1 + 64 makes 65 lines, one above the limit.
         for (int i = 0; i < 64; ++i) r += "X-" + std::to_string(i) + ": v\r\n";
         return r + "\r\n";
       }(),
       431},
      {"64 header lines",
       [&] {
         std::string r = "GET " + ok + " HTTP/1.1\r\n" + h;
         // Here 1 + 63 makes 64 lines, the largest number that is still accepted. The two rows
         // together pin the limit from both sides.
         for (int i = 0; i < 63; ++i) r += "X-" + std::to_string(i) + ": v\r\n";
         return r + "\r\n";
       }(),
       200},
      {"HTTP/2.0", "GET " + ok + " HTTP/2.0\r\n" + h + "\r\n", 400},
      {"a body", "GET " + ok + " HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nhello", 400},
      {"chunked", "GET " + ok + " HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n", 400},
      {"garbage", "\x01\x02garbage\r\n\r\n", 400},
      {"header without a colon", "GET " + ok + " HTTP/1.1\r\n" + h + "Broken\r\n\r\n", 400},
      {"unknown path", "GET " + withToken("/nothing") + " HTTP/1.1\r\n" + h + "\r\n", 404},
      {"unknown action", "GET " + withToken("/action", "cmd=fly") + " HTTP/1.1\r\n" + h + "\r\n",
       400},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    std::string answer = exchange(c.request);
    EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
    // The + 2 keeps the CRLF of the last header line, so a search for "name: value\r\n" also
    // matches that line. Without a blank line in the answer, npos + 2 wraps to 1 and leaves at
    // most one character, which makes the header checks fail.
    std::string heads = answer.substr(0, answer.find("\r\n\r\n") + 2);
    // Without such a header a browser does not let a script from another origin read the answer.
    EXPECT_EQ(heads.find("Access-Control-"), std::string::npos);
    EXPECT_NE(heads.find("Content-Security-Policy: default-src 'none'; script-src 'self'; "
                         "style-src 'self'; connect-src 'self'; frame-ancestors 'none'\r\n"),
              std::string::npos);
    for (char const *header : {"Connection: close\r\n", "Cache-Control: no-store\r\n",
                               "X-Content-Type-Options: nosniff\r\n",
                               "Referrer-Policy: no-referrer\r\n", "X-Frame-Options: DENY\r\n"})
      EXPECT_NE(heads.find(header), std::string::npos) << header;
    // HTTP asks a 405 answer to name the methods that are allowed.
    if (c.status == 405) {
      EXPECT_NE(heads.find("Allow: GET\r\n"), std::string::npos);
    }
    if (c.status >= 400) {
      EXPECT_NE(heads.find("Content-Type: text/plain"), std::string::npos);
    }
  }
}

TEST_F(DebugPage, ARequestThatStopsHalfWayTimesOut) {
  int fd = connectTo(port_);
  sendAll(fd, "GET");
  auto start = Clock::now();
  // The limit lies well above the server's own timeout. If the server never gave up, the read
  // would end empty after 15 s and the status would be -1 instead of 408.
  std::string answer = readFor(fd, std::chrono::seconds(15));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  EXPECT_EQ(statusOf(answer), 408);
  // The lower bound shows that the server waited for the rest of the request instead of refusing
  // the three bytes at once.
  EXPECT_GE(seconds, 4.0);
}

TEST_F(DebugPage, ListensOnTheLoopbackOnly) {
  // No other local address reaches it: the socket is bound to 127.0.0.1.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2
  EXPECT_NE(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  close(fd);
}

TEST_F(DebugPage, AtMostSixteenConnectionsAndFourStreams) {
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) {
    idle.push_back(connectTo(port_));
    ASSERT_GE(idle.back(), 0);
  }
  // Let the server take all sixteen before the seventeenth arrives.
  sendAll(idle.back(), "G");
  // Also carries the verdict. It becomes -2 after an attempt that was not closed and is
  // overwritten by the next one, so it is still -2 after the loop just when all 50 attempts
  // failed.
  int extra = -1;
  for (int attempt = 0; attempt < 50; ++attempt) {
    extra = connectTo(port_);
    std::string got = readFor(extra, std::chrono::milliseconds(200));
    pollfd p{extra, POLLIN, 0};
    char c;
    // An empty read alone could be a timeout. A socket that is readable at once and yet gives 0
    // bytes has been closed by the server, which is how a connection over the limit is turned
    // away.
    bool closed = got.empty() && poll(&p, 1, 0) == 1 && recv(extra, &c, 1, MSG_DONTWAIT) == 0;
    close(extra);
    if (closed) break;
    extra = -2;
  }
  EXPECT_NE(extra, -2) << "a seventeenth connection was kept";
  // Gives the sixteen places back; the streams below need them.
  for (int fd : idle) close(fd);

  std::vector<int> streams;
  // A stream does not end after its headers, so reading has to stop at the blank line or each
  // attempt would last the full 10 s. The lambda captures nothing, which lets it convert to the
  // plain function pointer that readFor takes.
  auto headers = [](std::string const &s) { return s.find("\r\n\r\n") != std::string::npos; };
  for (int i = 0; i < 4; ++i) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      fd = connectTo(port_);
      sendAll(fd, "GET " + withToken("/events") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
      std::string got = readFor(fd, std::chrono::seconds(10), headers);
      if (statusOf(got) != 200) {  // the idle ones may still be closing
        close(fd);
        fd = -1;
      }
    }
    ASSERT_GE(fd, 0);
    streams.push_back(fd);
  }
  // The four descriptors in streams are still open here and hold their places, so this request is
  // one stream too many.
  std::string fifth = get(withToken("/events"));
  EXPECT_EQ(statusOf(fifth), 429);
  for (int fd : streams) close(fd);
}

TEST_F(DebugPage, RoutesAnswer) {
  std::string page = get(withToken("/"));
  EXPECT_EQ(statusOf(page), 200);
  EXPECT_NE(page.find("<title>KIV Debugger - Log Window</title>"), std::string::npos);
  // The page puts the token into the address of its script, so the browser's request for the
  // script carries it as well.
  EXPECT_NE(page.find("/kiv.js?t=" + token_), std::string::npos);
  EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(get(withToken("/kiv.js")).find("Content-Type: text/javascript"), std::string::npos);
  EXPECT_NE(get(withToken("/kiv.css")).find("Content-Type: text/css"), std::string::npos);

  KivLogger::logDebugString("row one\tand\x01");
  std::string rows = bodyOf(get(withToken("/rows", "from=0")));
  // The tab arrives as three spaces. The control byte becomes the four visible characters \x01,
  // whose backslash JSON then doubles, so the body holds \\x01.
  EXPECT_NE(rows.find("\"text\":\"row one   and\\\\x01\""), std::string::npos) << rows;
  EXPECT_NE(rows.find("\"level\":\"info\""), std::string::npos);
  EXPECT_EQ(statusOf(get(withToken("/rows", "from=x"))), 400);
  // The byte 0xFF cannot occur in UTF-8. It has to be replaced by U+FFFD, the bytes EF BF BD, for
  // the JSON to stay valid text.
  kivLogLine(KIV_LOG_INFO, "bad \xff utf-8");
  EXPECT_NE(bodyOf(get(withToken("/rows"))).find("bad \xEF\xBF\xBD utf-8"), std::string::npos);
}

TEST_F(DebugPage, TimingsWhileTheLibraryRuns) {
  std::string timings = bodyOf(get(withToken("/timings")));
  EXPECT_EQ(timings.compare(0, 9, "{\"timed\":"), 0) << timings;
  EXPECT_NE(timings.find("\"events\":["), std::string::npos);
  // After this call the page still answers, but with a fixed empty list, hence the exact
  // comparison.
  kivDebugPageLibraryOpen(false);
  EXPECT_EQ(bodyOf(get(withToken("/timings"))), "{\"timed\":false,\"events\":[]}");
  // Put back before TearDown, so that destroy starts from the usual state.
  kivDebugPageLibraryOpen(true);
}

TEST_F(DebugPage, InspectorListsTheAccountingRecords) {
  std::string inspector = bodyOf(get(withToken("/inspector")));
  EXPECT_EQ(inspector.compare(0, 12, "{\"classes\":["), 0) << inspector;
  // With instance counting on, the strings made meanwhile are counted.
  bool was = kivInstanceCountingOn();
  // Counting is a process-wide switch; its former value goes back as soon as the answer is in
  // hand.
  kivInstanceSetCounting(true);
  {
    // Both strings are gone before the page is asked, so the records must outlive the objects they
    // count.
    KivString a("counted");
    KivString b("too");
  }
  inspector = bodyOf(get(withToken("/inspector")));
  kivInstanceSetCounting(was);
  EXPECT_NE(inspector.find("\"type\":\"Real\",\"created\":"), std::string::npos) << inspector;
  EXPECT_NE(inspector.find("\"type\":\"Bridge\",\"created\":"), std::string::npos);
  EXPECT_NE(inspector.find("\"active\":"), std::string::npos);
}

TEST_F(DebugPage, ActionsChangeTheState) {
  KivLoggerRegistrationData classes[] = {{"One", 1}, {"Two", 6}};
  // Starts with all bits set to show that the old value is not merged in: -1 | 6 would stay -1,
  // and the test expects exactly 6.
  long flags = -1;
  KivLogger::registerService(777, classes, 2, &flags);
  std::string state = bodyOf(get(withToken("/state")));
  EXPECT_NE(state.find("\"tag\":777"), std::string::npos) << state;
  EXPECT_NE(state.find("{\"name\":\"Two\",\"mask\":6,\"on\":false}"), std::string::npos);

  // class is an index into the registered array, not a mask. Index 1 picks "Two", whose mask 6 is
  // what then appears in flags.
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=logging&service=777&class=1&on=1"))), 200);
  EXPECT_EQ(flags, 6);
  EXPECT_NE(bodyOf(get(withToken("/state"))).find("{\"name\":\"Two\",\"mask\":6,\"on\":true}"),
            std::string::npos);
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=logging&service=777&class=1&on=0"))), 200);
  EXPECT_EQ(flags, 0);
  // An unknown service is reported as not found (404), while the missing "on" in the next request
  // makes it malformed (400).
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=logging&service=778&class=0&on=1"))), 404);
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=logging&service=777&class=0"))), 400);

  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=formatting&on=1"))), 200);
  EXPECT_EQ(kivLoggerFormatting(), 1);
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=formatting&on=0"))), 200);
  EXPECT_EQ(kivLoggerFormatting(), 0);

  // Unlike the other two commands, pin takes no "on" value and flips the setting, so the result is
  // judged against the state before: 0 gives 1, and 1 gives 0.
  int pinned = kivLoggerPinned();
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=pin"))), 200);
  EXPECT_EQ(kivLoggerPinned(), 1 - pinned);
}

TEST_F(DebugPage, TheStreamCarriesRowsAndState) {
  int fd = connectTo(port_);
  sendAll(fd,
          "GET " + withToken("/events", "from=0") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  // Stops at the first state event. The rows event is expected in the same text, so it must have
  // been sent by then.
  std::string got = readFor(fd, std::chrono::seconds(10), [](std::string const &s) {
    return s.find("event: state") != std::string::npos;
  });
  EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(got.find("event: rows\ndata: {"), std::string::npos);
  // Logged while the stream is open: the line has to be pushed on the existing connection, without
  // a new request.
  KivLogger::logDebugString("streamed line");
  // This call starts with an empty text of its own, so its predicate sees just the bytes that
  // arrive from now on.
  got += readFor(fd, std::chrono::seconds(10),
                 [](std::string const &s) { return s.find("streamed line") != std::string::npos; });
  EXPECT_NE(got.find("streamed line"), std::string::npos);
  close(fd);
}

TEST_F(DebugPage, AStreamFarBehindIsDropped) {
  // A small receive buffer, set before the connection: the kernel holds little.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  sendAll(fd,
          "GET " + withToken("/events", "from=0") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  // The client reads nothing while 500,000 rows (some 50 MiB of events) pile
  // up, in rounds that the server gets time to send: it drops the client
  // once 1 MiB waits for it (the kernel's buffers hold a few MiB).
  std::string const line(60, 'r');
  // Ten rounds of 50,000 lines make the 500,000 rows; at 60 characters each, the row text alone is
  // 30 MB.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 50000; ++i) kivLogLine(KIV_LOG_INFO, line.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reading now finds the end of the stream: the server closed it.
  std::string got;
  bool ended = false;
  auto readEnd = Clock::now() + std::chrono::seconds(30);
  char buffer[65536];
  // readFor would not do here, since it returns the same way for a closed stream and for a passed
  // limit. This loop records which of the two happened.
  while (!ended && Clock::now() < readEnd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) ended = true;
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  EXPECT_TRUE(ended);
  EXPECT_NE(got.find("event: rows"), std::string::npos);
  // A client dropped for lagging gets no "closed" event; its stream just breaks off.
  EXPECT_EQ(got.find("event: closed"), std::string::npos);
  // The server went on: a new stream resumes from a row number.
  EXPECT_EQ(statusOf(get(withToken("/rows", "from=5"))), 200);
}

TEST_F(DebugPage, CloseWhileRunningEndsThePageButNotTheLogger) {
  EXPECT_EQ(statusOf(get(withToken("/action", "cmd=close"))), 200);
  // The 200 may arrive before the page has ended, so the test polls for up to 500 x 10 ms = 5 s.
  for (int i = 0; i < 500 && kivDebugPageServing(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(kivDebugPageServing());
  EXPECT_FALSE(kivLogRingIsOpen());
  // Clears what was caught earlier, so that the match below can come from the next line alone.
  capture_.clear();
  KivLogger::logDebugString("still logged");
  EXPECT_TRUE(capture_.contains("still logged"));
}

// Linux lists each live thread as a directory under /proc/self/task. Skipping names that start
// with a dot leaves out "." and "..", so a process with one thread gives 1.
int taskCount() {
  int n = 0;
  DIR *d = opendir("/proc/self/task");
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

TEST(DebugPageEnd, AutoCloseStopsAndJoins) {
  // Taken before init, so the equal count at the end shows that the threads started in between are
  // gone when destroy returns.
  int before = taskCount();
  Kiv::init(0, 1);
  ASSERT_TRUE(kivDebugPageServing());
  Kiv::destroy();
  EXPECT_FALSE(kivDebugPageServing());
  EXPECT_EQ(taskCount(), before);
  gKivLoggerMode = 0;
}

// Restarts the page with "DebuggerCloseWait" (and "DebuggerPort") set.
void restartWith(char const *closeWait, long port) {
  // Needs a running library. Both settings must be in place before notifyKivInit, which reads them
  // as it starts the page again.
  KivConfiguration configuration = KivProcess::getConfiguration();
  configuration.set(KivString("DebuggerCloseWait"), KivString(closeWait));
  configuration.set(KivString("DebuggerPort"), port);
  KivLogger::notifyKivInit();
}

TEST(DebugPageEnd, AfterErrorsThePageStaysUntilClose) {
  LogCapture log;
  Kiv::init(0, 1);
  // Has to come before destroy: this is what makes destroy keep the page open and wait.
  KivLogger::setAutoClose(0);
  unsigned short port = kivDebugPagePort();
  std::string token = kivDebugPageToken();
  auto start = Clock::now();
  // destroy blocks until Close or the time limit, so it runs on its own thread while this one
  // plays the browser.
  std::thread stopping([] { Kiv::destroy(); });
  std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  auto ask = [&](std::string const &target) {
    int fd = connectTo(port);
    sendAll(fd, "GET " + target + "?t=" + token + " HTTP/1.1\r\n" + host);
    std::string got = readFor(fd, std::chrono::seconds(10));
    close(fd);
    return got;
  };
  bool closing = false;
  // Close must be sent after shut-down has begun, otherwise it would end the page of a running
  // library, which is another case. The test therefore asks for the state until it says "closing",
  // in up to 500 tries.
  for (int i = 0; i < 500 && !closing; ++i) {
    closing = bodyOf(ask("/state")).find("\"closing\":true") != std::string::npos;
    if (!closing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(closing);
  auto pressed = Clock::now();
  int fd = connectTo(port);
  // Written out by hand because ask adds the token as the whole query and leaves no room for cmd.
  sendAll(fd, "GET /action?cmd=close&t=" + token + " HTTP/1.1\r\n" + host);
  readFor(fd, std::chrono::seconds(5));
  close(fd);
  stopping.join();
  // The wait could last up to 60 s, so an end within 1 s of the request shows that Close caused it
  // and not the limit.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - pressed).count(), 1.0);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 30.0);
  EXPECT_TRUE(log.contains("Errors detected during shudown. Log window will remain open."));
  EXPECT_TRUE(log.contains("KIV Debugger page stays open at http://127.0.0.1:" +
                           std::to_string(port) + "/?t=" + token + " until Close, at most 60 s"));
  EXPECT_FALSE(kivDebugPageServing());
  gKivLoggerMode = 0;
}

TEST(DebugPageEnd, TheCloseWaitIsBounded) {
  LogCapture log;
  Kiv::init(0, 1);
  restartWith("2", 0);
  ASSERT_TRUE(kivDebugPageServing());
  KivLogger::setAutoClose(0);
  auto start = Clock::now();
  Kiv::destroy();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Nobody sends Close here, so the full 2 s must pass; 1.9 leaves a little room for timing. The
  // upper bound is generous for a busy machine but far below the default of 60 s.
  EXPECT_GE(seconds, 1.9);
  EXPECT_LT(seconds, 10.0);
  EXPECT_TRUE(log.contains("until Close, at most 2 s"));
  gKivLoggerMode = 0;
}

TEST(DebugPageEnd, APortInUseGivesNoPageAndNoWait) {
  LogCapture log;
  int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address still has port 0, so the system picks a free port. getsockname then fills in the
  // number that the page is told to use.
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof a;
  getsockname(taken, reinterpret_cast<sockaddr *>(&a), &length);
  Kiv::init(0, 1);
  restartWith("60", ntohs(a.sin_port));
  EXPECT_FALSE(kivDebugPageServing());
  EXPECT_TRUE(log.contains("KIV Debugger page not available: "));
  // This setting and the 60 s limit would make destroy wait, but without a page nobody could press
  // Close, so it must return promptly.
  KivLogger::setAutoClose(0);
  auto start = Clock::now();
  Kiv::destroy();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
  // The port stays taken until destroy is over, so the page cannot get it at any point of the
  // test.
  close(taken);
  gKivLoggerMode = 0;
}

TEST(DebugPageEnd, OutOfRangeSettingsAreRefused) {
  LogCapture log;
  Kiv::init(0, 1);
  // 5000 lies above the upper end of 3600. The value is passed as text, and the log line quotes it
  // back.
  restartWith("5000", 0);
  EXPECT_TRUE(log.contains("\"DebuggerCloseWait\" \"5000\" is not a number from 0 to 3600"));
  Kiv::destroy();
  gKivLoggerMode = 0;
}

}  // namespace
