// The cost of the debugger page's rows: 8 threads log 200-byte lines to a
// log file with the window bit off and on (on: one client reads the page's
// event stream meanwhile); and the memory a million rows take with the bit
// on (the ring keeps at most 8 MiB of text). Counters: lines per second,
// rows the client received, rows dropped, resident growth in KiB.
#include <Kiv.h>
#include <KivLogger.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "core/KivLogSink.h"
#include "logger/KivLoggerWindow.h"

namespace {

// Shared by the benchmarks, the set-up and tear-down functions and the client thread. The flag and
// the row count are atomic because the client uses them while other threads run.
std::string const kLine(200, 'l');
std::string gLogPath;
std::atomic<bool> gClientStop{false};
std::atomic<uint64_t> gRowsReceived{0};
std::thread gClient;

// Reads the event stream and counts the rows in it.
void readEvents(unsigned short port, std::string token) {
  // A failed connect ends the thread quietly, so the run goes on and rows_received stays 0.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    return;
  }
  std::string request = "GET /events?from=0&t=" + token +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[65536];
  std::string tail;
  while (!gClientStop.load()) {
    pollfd p{fd, POLLIN, 0};
    // The wait is cut into steps of 100 ms so that the loop sees gClientStop even when no rows
    // arrive. A blocking recv could leave stop () waiting in its join.
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    // The marker "seq": is 6 characters long and may be split between two reads, so the last 5
    // characters go in front of the next chunk. If one read ends in "se and the next begins with
    // q":, the joined text holds the marker once. Five characters can't hold a whole marker, so
    // none is counted twice.
    std::string chunk = tail + std::string(buffer, static_cast<size_t>(n));
    uint64_t rows = 0;
    for (size_t at = chunk.find("\"seq\":"); at != std::string::npos;
         at = chunk.find("\"seq\":", at + 6))
      ++rows;
    gRowsReceived.fetch_add(rows);
    tail = chunk.size() > 5 ? chunk.substr(chunk.size() - 5) : chunk;
  }
  close(fd);
}

void start(bool window) {
  Kiv::init(0, window ? 0x81 : 0x80);
  gLogPath = "/tmp/kiv-logger-page-bench-" + std::to_string(getpid()) + ".log";
  KivLogger::setLogFile(gLogPath.c_str());
  KivLogger::setLevel(KIV_LOG_INFO);
  // Both resets come before the thread starts: a stop flag left set by the run before would end
  // the new client at once.
  gRowsReceived.store(0);
  gClientStop.store(false);
  // Port 0 means there is no page to read, and the run then goes on without a client.
  if (window && kivDebugPagePort() != 0)
    gClient = std::thread(readEvents, kivDebugPagePort(), kivDebugPageToken());
}

void stop() {
  // The flag must be set before the join, or the client would keep polling. With the window off no
  // thread was started, hence the joinable () test. The client is gone before Kiv::destroy ()
  // runs.
  gClientStop.store(true);
  if (gClient.joinable()) gClient.join();
  KivLogger::setLogFile(nullptr);
  KivLogger::setLevel(99);
  Kiv::destroy();
  std::remove(gLogPath.c_str());
}

void setUpOff(benchmark::State const &) { start(false); }
void setUpOn(benchmark::State const &) { start(true); }
void tearDown(benchmark::State const &) { stop(); }

void BM_LogLines(benchmark::State &state) {
  for (auto _ : state) KivLogger::logMessage(kLine.c_str(), nullptr, 0, nullptr);
  state.SetItemsProcessed(state.iterations());
  // Google Benchmark adds up a counter over the threads, so just one of the 8 sets these totals.
  // The received count is a snapshot, as the client may still be reading.
  if (state.thread_index() == 0) {
    uint64_t dropped = 0;
    kivLogRingCopy(0, 0, nullptr, &dropped);
    state.counters["rows_received"] = static_cast<double>(gRowsReceived.load());
    state.counters["rows_dropped"] = static_cast<double>(dropped);
  }
}
BENCHMARK(BM_LogLines)
    ->Name("LogLines/window_off")
    ->Threads(8)
    ->Setup(setUpOff)
    ->Teardown(tearDown)
    ->UseRealTime();
BENCHMARK(BM_LogLines)
    ->Name("LogLines/window_on")
    ->Threads(8)
    ->Setup(setUpOn)
    ->Teardown(tearDown)
    ->UseRealTime();

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  // The second field of statm counts pages: with 4,096-byte pages, 500 resident pages give 2,000
  // KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_MillionRowsResident(benchmark::State &state) {
  for (auto _ : state) {
    long before = residentKiB();
    for (int i = 0; i < 1000000; ++i) KivLogger::logMessage(kLine.c_str(), nullptr, 0, nullptr);
    state.counters["resident_growth_KiB"] = static_cast<double>(residentKiB() - before);
  }
  uint64_t dropped = 0;
  kivLogRingCopy(0, 0, nullptr, &dropped);
  state.counters["rows_dropped"] = static_cast<double>(dropped);
  state.counters["rows_received"] = static_cast<double>(gRowsReceived.load());
}
BENCHMARK(BM_MillionRowsResident)
    ->Iterations(1)
    ->Setup(setUpOn)
    ->Teardown(tearDown)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
