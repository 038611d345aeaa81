// The native TCP/IP layer on the loopback address: contexts and their log
// lines, look-ups, listening, connecting, waits and transfers.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "native/_KivTCPIP.h"

namespace {

// Checks return codes, record fields and log text of the layer by running both ends of a
// connection in one process. The fixture loads a context whose callback writes into a recorder,
// and its three records hold the listener and the two ends of a pair. Control goes from listen to
// connect to accept on a single thread; a second thread plays the peer where the main thread has
// to block in a receive. Records are closed before their context is unloaded, and a socket of -1
// marks a record with nothing to close. Name tables, wait sets and calls without a context are
// tested outside the fixture.
constexpr uint32_t kLoopback = 0x7F000001;

// Collects the lines of a context's log callback.
struct LogRecorder {
  struct Line {
    long level;
    std::string text;
  };
  std::mutex mutex;
  std::vector<Line> lines;

  // Static, so that it fits a plain function pointer; the recorder itself comes back through the
  // argument given at load time. The text is copied into a std::string, so a recorded line does
  // not depend on the caller's buffer.
  static void callback(void *argument, long level, char const *text) {
    auto *self = static_cast<LogRecorder *>(argument);
    // Peer threads send through records of the same context, so lines may arrive while the main
    // thread is also logging.
    std::lock_guard<std::mutex> guard(self->mutex);
    self->lines.push_back({level, text});
  }
  int count(long level, std::string const &text) {
    std::lock_guard<std::mutex> guard(mutex);
    int n = 0;
    // Adds 1 for a line whose level and whole text both match; a line that only contains the text
    // does not count.
    for (auto const &l : lines) n += l.level == level && l.text == text;
    return n;
  }
  int countLevel(long level) {
    std::lock_guard<std::mutex> guard(mutex);
    int n = 0;
    for (auto const &l : lines) n += l.level == level;
    return n;
  }
  std::string dump() {
    std::lock_guard<std::mutex> guard(mutex);
    std::string s;
    for (auto const &l : lines) s += std::to_string(l.level) + ": " + l.text + "\n";
    return s;
  }
  // Tests call this after their preparations, so that the counts that follow cover just the calls
  // under test.
  void clear() {
    std::lock_guard<std::mutex> guard(mutex);
    lines.clear();
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TcpipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body but still runs TearDown, which therefore checks the
    // handle before unloading.
    ASSERT_EQ(0, _KivTCPIPLoad(&LogRecorder::callback, &log_, &context_));
    ASSERT_NE(0u, context_);
    // Drops the line that loading has logged, so each test starts with an empty recorder.
    log_.clear();
  }
  void TearDown() override {
    // Tests may have closed some records already; closing sets the socket to -1, so those are
    // passed over here.
    for (auto *r : {&listener_, &client_, &server_})
      if (r->socket >= 0) _KivTCPIPClose(r);
    // Unloading logs one more line through the callback, so it has to happen while log_ still
    // exists.
    if (context_) _KivTCPIPUnload(&context_);
  }

  // A listener on 127.0.0.1 with a port chosen by the system.
  unsigned short listen() {
    // Port 0 lets the system pick a free port, which is then read back from the bound socket. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(0, _KivTCPIPListen(context_, 0, nullptr, &listener_, 0));
    unsigned short port = 0;
    EXPECT_EQ(0, _KivTCPIPLocalAddress(&listener_, nullptr, &port));
    return port;
  }

  // A port where nothing listens: bound once, then closed.
  unsigned short freePort() {
    _KIV_TCP_CONNBLK r;
    EXPECT_EQ(0, _KivTCPIPListen(context_, 0, nullptr, &r, 0));
    unsigned short port = 0;
    EXPECT_EQ(0, _KivTCPIPLocalAddress(&r, nullptr, &port));
    _KivTCPIPClose(&r);
    return port;
  }

  // client_ connected to server_, both with the given record time-out.
  void connectPair(long timeout) {
    unsigned short port = listen();
    // Connecting before accepting works on one thread because the system completes the connection
    // in the listener's backlog. The 2 limits the connect itself, while timeout is stored in the
    // record for later transfers.
    ASSERT_EQ(0, _KivTCPIPConnect(context_, "127.0.0.1", port, 2, timeout, 0, &client_));
    ASSERT_EQ(0, _KivTCPIPAccept(&listener_, 2, timeout, &server_));
    ASSERT_GE(client_.socket, 0);
    ASSERT_GE(server_.socket, 0);
  }

  LogRecorder log_;
  KivMemHandle context_ = 0;
  _KIV_TCP_CONNBLK listener_;
  _KIV_TCP_CONNBLK client_;
  _KIV_TCP_CONNBLK server_;
};

TEST(TcpipContext, LoadAndUnloadLogAndClearTheHandle) {
  LogRecorder log;
  KivMemHandle context = 0;
  ASSERT_EQ(0, _KivTCPIPLoad(&LogRecorder::callback, &log, &context));
  EXPECT_EQ(1, log.count(2, "_KivTCPIPLoad successfully completed!"));
  EXPECT_EQ(0, _KivTCPIPUnload(&context));
  EXPECT_EQ(0u, context);
  EXPECT_EQ(1, log.count(2, "Terminating (_KivTCPIPUnload)"));
  // Exactly two lines, one from loading and one from unloading, so neither call may log anything
  // further.
  EXPECT_EQ(2u, log.lines.size()) << log.dump();
  // The first unload has set the handle to 0, so a repeated unload is refused just like a null
  // pointer.
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPUnload(&context));
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPUnload(nullptr));
}

TEST(TcpipContext, CallsWithoutAContextAnswer8901) {
  _KIV_TCP_CONNBLK r;
  char dotted[KIV_TCPIP_DOTTED_SIZE];
  // Starts at 1 so that the 0 expected after the failed service look-up shows that the call has
  // written it.
  unsigned short port = 1;
  uint32_t address = 1;
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPListen(0, 0, nullptr, &r, 0));
  EXPECT_EQ(-1, r.socket);
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPConnect(0, "127.0.0.1", 1, 0, -1, 0, &r));
  EXPECT_EQ(-1, r.socket);
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPServicePort(0, "ftp", &port));
  EXPECT_EQ(0, port);
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPResolve(0, "127.0.0.1", &address));
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPHostInfo(0, nullptr, dotted, nullptr, nullptr));
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPSetContextIdle(0, nullptr, nullptr));
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPAccept(nullptr, 0, 0, &r));
  // A memory block that is not a context is refused too.
  KivMemHandle other = kivMMAllocDirect(64, 1);
  // The handle is a valid one, so a check for 0 is not enough: the layer has to recognise its own
  // contexts.
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPListen(other, 0, nullptr, &r, 0));
  // The refusal must leave the block allocated, because it is released by kivMMFreeDirect on the
  // next line.
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPUnload(&other));
  kivMMFreeDirect(other);
}

TEST(TcpipContext, WithoutALogCallbackNothingIsLogged) {
  KivMemHandle context = 0;
  ASSERT_EQ(0, _KivTCPIPLoad(nullptr, nullptr, &context));
  unsigned short port = 0;
  // With a callback this failure logs a level 1 line, so the call reaches the logging with no
  // callback to receive it.
  EXPECT_EQ(KIV_TCPIP_NO_SERVICE, _KivTCPIPServicePort(context, "kiv-no-such-service", &port));
  EXPECT_EQ(0, _KivTCPIPUnload(&context));
}

TEST_F(TcpipTest, ServicePortLooksUpTcpServices) {
  unsigned short port = 0;
  ASSERT_EQ(0, _KivTCPIPServicePort(context_, "ftp", &port));
  EXPECT_EQ(21, port);
  EXPECT_EQ(1, log_.count(2, "Service ftp/tcp, port 21")) << log_.dump();
  EXPECT_EQ(KIV_TCPIP_NO_SERVICE, _KivTCPIPServicePort(context_, "kiv-no-such-service", &port));
  // The port still held 21 from the first look-up; a failed one must overwrite it with 0 instead
  // of leaving the old answer.
  EXPECT_EQ(0, port);
  EXPECT_EQ(1, log_.count(1, "Unknown service kiv-no-such-service/tcp")) << log_.dump();
}

TEST(TcpipNames, ErrorNamesComeFromTheTableOrAreDecimal) {
  struct Case {
    long number;
    char const *name;
  } const cases[] = {
      {10093, "10093"},   {10061, "_KIV_ECONNREFUSED"},
      {9, "EBADF"},       {10060, "_KIV_ETIMEDOUT"},
      {32, "_KIV_EPIPE"}, {10066, "_KIV_ENOTEMPTY"},
      {1, "_KIV_EPERM"},  {0, "0"},
      {-5, "-5"},
  };
  // The cases mix prefixed and unprefixed names with numbers that have no name, among them zero
  // and a negative one. 10093 lies near the named numbers but is not one of them, so it comes back
  // as digits.
  for (auto const &c : cases) {
    char buffer[16];
    EXPECT_STREQ(c.name, _KivTCPIPErrorName(c.number, buffer, sizeof buffer)) << c.number;
  }
}

// Every name of the layer's table, in its search order, written out here
// independently of the table the code is made from.
TEST(TcpipNames, EveryNumberAnswersItsNameAndEveryOtherItsDecimalText) {
  struct Entry {
    long number;
    char const *name;
  } const expected[] = {
      {1, "_KIV_EPERM"},
      {3, "_KIV_ESRCH"},
      {10062, "_KIV_ELOOP"},
      {10064, "_KIV_EHOSTDOWN"},
      {10065, "_KIV_EHOSTUNREACH"},
      {10066, "_KIV_ENOTEMPTY"},
      {4, "_KIV_EINTR"},
      {6, "_KIV_ENXIO"},
      {9, "EBADF"},
      {13, "EACCES"},
      {14, "_KIV_EFAULT"},
      {22, "EINVAL"},
      {5, "_KIV_EIO"},
      {24, "EMFILE"},
      {32, "_KIV_EPIPE"},
      {10035, "_KIV_EWOULDBLOCK"},
      {10036, "_KIV_EINPROGRESS"},
      {10037, "_KIV_EALREADY"},
      {10038, "_KIV_ENOTSOCK"},
      {10039, "_KIV_EDESTADDRREQ"},
      {10040, "_KIV_EMSGSIZE"},
      {10041, "_KIV_EPROTOTYPE"},
      {10042, "_KIV_ENOPROTOOPT"},
      {10043, "_KIV_EPROTONOSUPPORT"},
      {10044, "_KIV_ESOCKTNOSUPPORT"},
      {10045, "_KIV_EOPNOTSUPP"},
      {10046, "_KIV_EPFNOSUPPORT"},
      {10047, "_KIV_EAFNOSUPPORT"},
      {10048, "_KIV_EADDRINUSE"},
      {10049, "_KIV_EADDRNOTAVAIL"},
      {10050, "_KIV_ENETDOWN"},
      {10051, "_KIV_ENETUNREACH"},
      {10052, "_KIV_ENETRESET"},
      {10053, "_KIV_ECONNABORTED"},
      {10054, "_KIV_ECONNRESET"},
      {10055, "_KIV_ENOBUFS"},
      {10056, "_KIV_EISCONN"},
      {10057, "_KIV_ENOTCONN"},
      {10058, "_KIV_ESHUTDOWN"},
      {10059, "_KIV_ETOOMANYREFS"},
      {10060, "_KIV_ETIMEDOUT"},
      {10061, "_KIV_ECONNREFUSED"},
  };
  for (auto const &e : expected) {
    // The preset text shows that a named number leaves the buffer alone. Callers must therefore
    // use the returned pointer, since the buffer is filled only for decimal text.
    char buffer[16] = "untouched";
    EXPECT_STREQ(e.name, _KivTCPIPErrorName(e.number, buffer, sizeof buffer)) << e.number;
    EXPECT_STREQ("untouched", buffer) << e.number;
  }
  // Every other number around them is written in decimal.
  for (long number = -20; number <= 11100; ++number) {
    bool named = false;
    for (auto const &e : expected) named = named || e.number == number;
    if (named) continue;
    char buffer[16];
    // ASSERT stops at the first wrong number; a broken conversion would otherwise report thousands
    // of failures.
    ASSERT_STREQ(std::to_string(number).c_str(), _KivTCPIPErrorName(number, buffer, sizeof buffer));
  }
  // The enum carries the same numbers.
  EXPECT_EQ(10035, KIV_TCPIP_EWOULDBLOCK);
  EXPECT_EQ(32, KIV_TCPIP_EPIPE);
  // This number has an enum constant but no name in the table, where EINVAL stands at 22, so the
  // loop above expects the text "10022" for it.
  EXPECT_EQ(10022, KIV_TCPIP_EINVAL_SOCKETS);
}

// Two rows need care. EPIPE gives 10053, the same as ECONNABORTED, and not the 32 that carries the
// name _KIV_EPIPE; EINVAL gives 22 and not 10022. The mapping is thus not a plain inverse of the
// name table.
TEST(TcpipNames, ErrnoMapsToTheNumberOfTheSameName) {
  struct Case {
    int error;
    long number;
  } const cases[] = {
      {EWOULDBLOCK, 10035},
      {EINPROGRESS, 10036},
      {ENOTSOCK, 10038},
      {EADDRINUSE, 10048},
      {EADDRNOTAVAIL, 10049},
      {ECONNABORTED, 10053},
      {ECONNRESET, 10054},
      {ENOTCONN, 10057},
      {ETIMEDOUT, 10060},
      {ECONNREFUSED, 10061},
      {ELOOP, 10062},
      {EHOSTDOWN, 10064},
      {EHOSTUNREACH, 10065},
      {EPIPE, 10053},
      {EBADF, 9},
      {EINVAL, 22},
      {EINTR, 4},
      {EMFILE, 24},
      {EPERM, 1},
      {ESRCH, 3},
      {EIO, 5},
      {ENXIO, 6},
      {EACCES, 13},
      {EFAULT, 14},
      {EALREADY, 10037},
      {EDESTADDRREQ, 10039},
      {EMSGSIZE, 10040},
      {EPROTOTYPE, 10041},
      {ENOPROTOOPT, 10042},
      {EPROTONOSUPPORT, 10043},
      {ESOCKTNOSUPPORT, 10044},
      {EOPNOTSUPP, 10045},
      {EPFNOSUPPORT, 10046},
      {EAFNOSUPPORT, 10047},
      {ENETDOWN, 10050},
      {ENETUNREACH, 10051},
      {ENETRESET, 10052},
      {ENOBUFS, 10055},
      {EISCONN, 10056},
      {ESHUTDOWN, 10058},
      {ETOOMANYREFS, 10059},
      {ENOTEMPTY, 10066},
      // Numbers outside the table pass through unchanged.
      {0, 0},
      {ENOENT, ENOENT},
      {ENOMEM, ENOMEM},
  };
  for (auto const &c : cases) EXPECT_EQ(c.number, _KivTCPIPErrorFromErrno(c.error)) << c.error;
}

TEST(TcpipWaitSet, FindSocketReadsTheCountedSocketsOnly) {
  KivWaitSet set{};
  set.count = 3;
  set.sockets[0] = 7;
  set.sockets[1] = 9;
  set.sockets[2] = 11;
  // Lies just behind the count of 3, so a search that ignored the count would find 13.
  set.sockets[3] = 13;
  EXPECT_EQ(1, _KivTCPIPFindSocket(9, &set));
  EXPECT_EQ(1, _KivTCPIPFindSocket(11, &set));
  EXPECT_EQ(0, _KivTCPIPFindSocket(13, &set));
  EXPECT_EQ(0, _KivTCPIPFindSocket(9, nullptr));
  set.count = 1000;  // a count past the set reads 64 sockets at most
  // Index 63 is the last of the 64 slots, so finding 99 shows that the limit is not one too low,
  // even though the count claims 1000.
  set.sockets[63] = 99;
  EXPECT_EQ(1, _KivTCPIPFindSocket(99, &set));
}

TEST_F(TcpipTest, ResolveAndHostInfo) {
  uint32_t address = 0;
  EXPECT_EQ(0, _KivTCPIPResolve(context_, "127.0.0.1", &address));
  // The address is in host byte order, so it compares with the constant without htonl.
  EXPECT_EQ(kLoopback, address);
  EXPECT_EQ(0, _KivTCPIPResolve(context_, "localhost", &address));
  EXPECT_EQ(kLoopback, address);
  // Resolving treats a null or empty name as no host, whereas listening takes both to mean the
  // loopback address.
  EXPECT_EQ(KIV_TCPIP_NO_HOST, _KivTCPIPResolve(context_, nullptr, &address));
  EXPECT_EQ(KIV_TCPIP_NO_HOST, _KivTCPIPResolve(context_, "", &address));

  char machine[256] = {};
  // One byte is held back from gethostname, so the zeroed array stays terminated even when a long
  // name is cut.
  ASSERT_EQ(0, gethostname(machine, sizeof machine - 1));
  char dotted[KIV_TCPIP_DOTTED_SIZE];
  char name[KIV_TCPIP_NAME_SIZE];
  // The flag works in both directions: 1 on entry asks whether the host is this machine, and the
  // answer replaces it.
  int thisMachine = 1;
  ASSERT_EQ(0, _KivTCPIPHostInfo(context_, "127.0.0.1", dotted, name, &thisMachine));
  EXPECT_STREQ("127.0.0.1", dotted);
  EXPECT_EQ(1, thisMachine);
  // For the loopback address the name is the machine's own, compared after cutting it to 64
  // characters.
  EXPECT_EQ(std::string(machine).substr(0, 64), name);

  // A name is this machine only when it is this machine's name.
  thisMachine = 1;
  ASSERT_EQ(0, _KivTCPIPHostInfo(context_, "localhost", dotted, name, &thisMachine));
  EXPECT_STREQ("127.0.0.1", dotted);
  EXPECT_STREQ("localhost", name);
  // On a machine that is really called localhost the answer would be 1, so the check is left out
  // there.
  if (strcasecmp(machine, "localhost") != 0) {
    EXPECT_EQ(0, thisMachine);
  }

  // Not asked: the flag stays 0.
  thisMachine = 0;
  ASSERT_EQ(0, _KivTCPIPHostInfo(context_, "127.0.0.1", dotted, name, &thisMachine));
  EXPECT_EQ(0, thisMachine);

  // Neither 0 nor 1, so the expected 1 can only come from the call.
  int local = 5;
  EXPECT_EQ(0, _KivTCPIPIsLocalAddress(context_, "127.0.0.1", &local));
  EXPECT_EQ(1, local);
  EXPECT_EQ(0, _KivTCPIPIsLocalAddress(context_, "192.0.2.1", &local));  // a documentation address
  EXPECT_EQ(0, local);
}

TEST_F(TcpipTest, ListenWithoutAHostBindsTheLoopbackAddress) {
  unsigned short port = listen();
  EXPECT_NE(0, port);
  EXPECT_EQ(kLoopback, listener_.address);
  EXPECT_EQ(AF_INET, listener_.socketAddress.family);
  // The record keeps the address twice: address in host order, and socketAddress in network order
  // as the socket calls need it.
  EXPECT_EQ(htonl(kLoopback), listener_.socketAddress.address);
  uint32_t bound = 0;
  // Either output may be null; here the port is not wanted, while listen() leaves out the address.
  ASSERT_EQ(0, _KivTCPIPLocalAddress(&listener_, &bound, nullptr));
  EXPECT_EQ(kLoopback, bound);

  _KIV_TCP_CONNBLK r;
  EXPECT_EQ(0, _KivTCPIPListen(context_, 0, "", &r, 0));
  EXPECT_EQ(0, _KivTCPIPLocalAddress(&r, &bound, nullptr));
  EXPECT_EQ(kLoopback, bound);
  _KivTCPIPClose(&r);
}

TEST_F(TcpipTest, ListenHostRules) {
  char machine[256] = {};
  ASSERT_EQ(0, gethostname(machine, sizeof machine - 1));
  if (strcasecmp(machine, "localhost") != 0) {
    _KIV_TCP_CONNBLK r;
    // The name localhost is refused when the machine is called something else, although it
    // resolves to the loopback address. The dotted form of the same address is accepted below.
    EXPECT_EQ(KIV_TCPIP_NOT_THIS_HOST, _KivTCPIPListen(context_, 0, "localhost", &r, 0));
    EXPECT_EQ(-1, r.socket);
  }
  _KIV_TCP_CONNBLK r;
  ASSERT_EQ(0, _KivTCPIPListen(context_, 0, "127.0.0.1", &r, 0));
  EXPECT_EQ(kLoopback, r.address);
  _KivTCPIPClose(&r);
  ASSERT_EQ(0, _KivTCPIPListen(context_, 0, "0.0.0.0", &r, 0));
  EXPECT_EQ(0u, r.address);
  // Starts at 1 so that the 0 of a socket bound to all interfaces cannot be mistaken for an
  // untouched variable.
  uint32_t bound = 1;
  EXPECT_EQ(0, _KivTCPIPLocalAddress(&r, &bound, nullptr));
  EXPECT_EQ(0u, bound);
  _KivTCPIPClose(&r);
}

TEST_F(TcpipTest, ASecondListenerOnAUsedPortFailsToBind) {
  unsigned short port = listen();
  _KIV_TCP_CONNBLK r;
  EXPECT_EQ(KIV_TCPIP_BIND_FAILED, _KivTCPIPListen(context_, port, nullptr, &r, 0));
  // A failed listen leaves no open socket in the record, so there is nothing to close.
  EXPECT_EQ(-1, r.socket);
}

TEST_F(TcpipTest, ConnectToAPortWhereNothingListens) {
  unsigned short port = freePort();
  // Finding the port went through listen and close, whose lines must not enter the counts below.
  log_.clear();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KIV_TCPIP_CONNECT_FAILED,
            _KivTCPIPConnect(context_, "127.0.0.1", port, 2, -1, 0, &client_));
  // A refusal has to end the call at once and not use up the 2 seconds allowed for connecting.
  EXPECT_LT(secondsSince(start), 1.0);
  EXPECT_EQ(-1, client_.socket);
  // A single error line also shows that the failed attempt was not repeated or reported twice.
  EXPECT_EQ(1, log_.countLevel(1)) << log_.dump();
  EXPECT_EQ(1, log_.count(1, "Connect call failure: (_KIV_ECONNREFUSED) - WIN32 Specific"))
      << log_.dump();
}

TEST_F(TcpipTest, ConnectAcceptAndPeerNames) {
  unsigned short port = listen();
  // Time-out 0: one attempt that does not wait; no host goes to 127.0.0.1.
  ASSERT_EQ(0, _KivTCPIPConnect(context_, nullptr, port, 0, 7, 0, &client_));
  // 7 is the record's transfer time-out and is independent of the connect time-out of 0 before it.
  EXPECT_EQ(7, client_.timeout);
  EXPECT_EQ(kLoopback, client_.address);
  EXPECT_EQ(port, client_.port);
  EXPECT_EQ(0, client_.nonBlocking);
  // Asks the descriptor itself, so the record's nonBlocking field and the real mode of the socket
  // are seen to agree.
  EXPECT_EQ(0, fcntl(client_.socket, F_GETFL) & O_NONBLOCK);
  // Close-on-exec keeps the socket from leaking into a program that this process starts.
  EXPECT_NE(0, fcntl(client_.socket, F_GETFD) & FD_CLOEXEC);

  ASSERT_EQ(0, _KivTCPIPAccept(&listener_, 2, 3, &server_));
  EXPECT_EQ(3, server_.timeout);
  // An accepted record describes the peer: its address and port are those of the client's end,
  // while the context is taken over from the listener.
  EXPECT_EQ(kLoopback, server_.address);
  EXPECT_EQ(context_, server_.context);
  unsigned short clientPort = 0;
  ASSERT_EQ(0, _KivTCPIPLocalAddress(&client_, nullptr, &clientPort));
  EXPECT_EQ(clientPort, server_.port);
  EXPECT_EQ(0, _KivTCPIPSetNoDelay(&server_, 1));
  EXPECT_EQ(0, _KivTCPIPSetNoDelay(&client_, 1));

  char dotted[KIV_TCPIP_DOTTED_SIZE];
  char name[KIV_TCPIP_NAME_SIZE];
  ASSERT_EQ(0, _KivTCPIPPeerNames(&server_, dotted, name));
  EXPECT_STREQ("127.0.0.1", dotted);
  // The name depends on how the machine resolves the address, so it is only required not to be
  // empty.
  EXPECT_NE('\0', name[0]);

  // A negative connect time-out: one attempt without limit.
  _KIV_TCP_CONNBLK second;
  // Nobody accepts this connection; it completes in the backlog of the listener, which is still
  // open.
  ASSERT_EQ(0, _KivTCPIPConnect(context_, "127.0.0.1", port, -1, -1, 0, &second));
  _KivTCPIPClose(&second);
}

TEST_F(TcpipTest, AcceptWaitsWithinItsTimeOut) {
  listen();
  _KIV_TCP_CONNBLK r;
  EXPECT_EQ(KIV_TCPIP_READ_TIMEOUT, _KivTCPIPAccept(&listener_, 0, -1, &r));
  EXPECT_EQ(-1, r.socket);
  _KIV_TCP_CONNBLK closed;
  // With a context but no socket the listener is a bad argument; a null listener answers the
  // no-context code instead.
  closed.context = context_;
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, _KivTCPIPAccept(&closed, 0, -1, &r));
}

TEST_F(TcpipTest, CloseChecksItsRecord) {
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, _KivTCPIPClose(nullptr));
  _KIV_TCP_CONNBLK r;
  // The fresh record lacks both a context and a socket, so this answer shows that the context is
  // checked first.
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPClose(&r));
  r.context = context_;
  EXPECT_EQ(KIV_TCPIP_NO_SOCKET, _KivTCPIPClose(&r));
  connectPair(-1);
  ASSERT_EQ(0, _KivTCPIPClose(&client_));
  EXPECT_EQ(-1, client_.socket);
  EXPECT_EQ(0, client_.port);
  // Closing clears socket and port but keeps the context, otherwise the second close would answer
  // the no-context code.
  EXPECT_EQ(KIV_TCPIP_NO_SOCKET, _KivTCPIPClose(&client_));
  EXPECT_EQ(KIV_TCPIP_NO_SOCKET, _KivTCPIPSetNoDelay(&client_, 1));
}

TEST_F(TcpipTest, TransferArgumentsAreChecked) {
  connectPair(0);
  char buffer[8];
  long count = 5;
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, _KivTCPIPRecv(nullptr, buffer, 8, &count));
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, _KivTCPIPRecv(&client_, nullptr, 8, &count));
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, _KivTCPIPRecv(&client_, buffer, 0, &count));
  // The count was 5 before the calls, so refused receives must have set it to 0.
  EXPECT_EQ(0, count);
  // A partial send refuses a length of 0, unlike the full send further down, which accepts it and
  // reports 0 bytes.
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, _KivTCPIPSendPart(&client_, buffer, 0, &count, 0));
  // The copy shares its descriptor with client_ and is never closed, so the socket keeps a single
  // owner.
  _KIV_TCP_CONNBLK noContext = client_;
  noContext.context = 0;
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPRecv(&noContext, buffer, 8, &count));
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPSend(&noContext, buffer, 8, &count));
  // A length of 0 sends nothing.
  EXPECT_EQ(0, _KivTCPIPSend(&client_, buffer, 0, &count));
  EXPECT_EQ(0, count);
}

TEST_F(TcpipTest, ReceiveWithTimeOutZeroAnswersAtOnceThenSeesTheClose) {
  connectPair(0);
  char buffer[16];
  long count = 9;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KIV_TCPIP_READ_TIMEOUT, _KivTCPIPRecv(&client_, buffer, sizeof buffer, &count));
  EXPECT_LT(secondsSince(start), 1.0);
  EXPECT_EQ(0, count);
  // One timed-out receive leaves two lines: the wait reports its slice at level 3 and the receive
  // reports its failure at level 1.
  EXPECT_EQ(1, log_.count(1, "recv failed (0x8912): (_KIV_ETIMEDOUT) - WIN32 Specific"))
      << log_.dump();
  EXPECT_EQ(1, log_.count(3, "svSocketPeek: select timeout: (_KIV_ETIMEDOUT) - WIN32 Specific"))
      << log_.dump();

  long sent = 0;
  ASSERT_EQ(0, _KivTCPIPSend(&server_, "abc", 3, &sent));
  EXPECT_EQ(3, sent);
  // The time-out is read from the record at each call, so it can be changed between transfers.
  client_.timeout = 5;
  ASSERT_EQ(0, _KivTCPIPRecvAll(&client_, buffer, 3, &count));
  EXPECT_EQ(0, std::memcmp(buffer, "abc", 3));

  client_.timeout = 0;
  ASSERT_EQ(0, _KivTCPIPClose(&server_));
  // The end of the stream counts as ready, so even a time-out of 0 reports the close and not a
  // time-out.
  EXPECT_EQ(KIV_TCPIP_CLOSED_BY_PEER, _KivTCPIPRecv(&client_, buffer, sizeof buffer, &count));
  EXPECT_EQ(0, count);
}

TEST_F(TcpipTest, ReceiveAllCollectsSplitSends) {
  connectPair(5);
  std::vector<char> data(100);
  // Because 7 is odd, the 100 values all differ modulo 256 (1, 8, 15 and so on), so a lost,
  // repeated or swapped byte shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 1);
  std::thread peer([&] {
    // The parts add up to 100, and the pause after each makes it likely that the receiver sees
    // them separately and has to loop.
    size_t const parts[] = {1, 49, 50};
    size_t at = 0;
    for (size_t n : parts) {
      long sent = 0;
      _KivTCPIPSend(&server_, data.data() + at, static_cast<long>(n), &sent);
      at += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  char buffer[100];
  long count = 0;
  EXPECT_EQ(0, _KivTCPIPRecvAll(&client_, buffer, 100, &count));
  // The thread uses data and server_ by reference, so it must end before the test leaves this
  // scope or TearDown closes the records.
  peer.join();
  EXPECT_EQ(100, count);
  EXPECT_EQ(0, std::memcmp(buffer, data.data(), 100));
}

TEST_F(TcpipTest, ReceiveAllCountsWhatCameBeforeThePeerClosed) {
  connectPair(5);
  std::thread peer([&] {
    char data[30];
    std::memset(data, 'x', sizeof data);
    long sent = 0;
    _KivTCPIPSend(&server_, data, 30, &sent);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    _KivTCPIPClose(&server_);
  });
  char buffer[100];
  long count = 0;
  EXPECT_EQ(KIV_TCPIP_CLOSED_BY_PEER, _KivTCPIPRecvAll(&client_, buffer, 100, &count));
  peer.join();
  // Of the 100 bytes asked for, 30 arrived before the close; the error code does not wipe out that
  // count.
  EXPECT_EQ(30, count);
}

TEST_F(TcpipTest, SendAfterThePeerClosedOrResetFailsWithoutASignal) {
  for (int reset = 0; reset < 2; ++reset) {
    SCOPED_TRACE(reset ? "reset" : "closed");
    connectPair(2);
    if (reset) {
      // Lingering switched on with a time of zero makes close drop the connection with a reset
      // instead of an orderly end.
      struct linger l = {1, 0};  // close with a reset
      ASSERT_EQ(0, setsockopt(server_.socket, SOL_SOCKET, SO_LINGER, &l, sizeof l));
    }
    ASSERT_EQ(0, _KivTCPIPClose(&server_));
    long code = 0;
    char data[512] = {};
    // The first send after the close can still succeed, because the system merely queues the data;
    // the failure appears once the peer has answered. Up to 50 tries, 10 ms apart, allow about
    // half a second for that.
    for (int i = 0; i < 50 && code == 0; ++i) {
      long sent = 0;
      code = _KivTCPIPSend(&client_, data, sizeof data, &sent);
      if (code == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Which code comes back depends on the error the system reports first, so both are accepted. A
    // SIGPIPE would have ended the process before this line.
    EXPECT_TRUE(code == KIV_TCPIP_CLOSED_BY_PEER || code == KIV_TCPIP_SEND_FAILED)
        << std::hex << code;
    _KivTCPIPClose(&client_);
    _KivTCPIPClose(&listener_);
  }
}

TEST_F(TcpipTest, SendToAPeerThatDoesNotReadTimesOutAndCountsWhatWent) {
  connectPair(0);
  // 16 << 20 is 16777216 bytes, chosen larger than the socket buffers of both ends together, so
  // the send stalls partway while nobody reads.
  std::vector<char> data(16 << 20, 'q');
  long count = 0;
  EXPECT_EQ(KIV_TCPIP_WRITE_TIMEOUT,
            _KivTCPIPSend(&client_, data.data(), static_cast<long>(data.size()), &count));
  EXPECT_GT(count, 0);
  EXPECT_LT(count, static_cast<long>(data.size()));
  EXPECT_EQ(1, log_.count(1, "send failed (0x8913): (_KIV_ETIMEDOUT) - WIN32 Specific"))
      << log_.dump();
}

// An empty handler and not SIG_IGN, because an ignored signal would not interrupt a blocked call.
void ignoreSignal(int) {}

TEST_F(TcpipTest, ASignalDuringAWaitDoesNotEndIt) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = &ignoreSignal;  // no SA_RESTART: blocked calls fail with EINTR
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
  // Covers both kinds of wait, one with a limit of 2 seconds and one without any.
  for (long timeout : {2L, -1L}) {
    SCOPED_TRACE(timeout);
    connectPair(timeout);
    pthread_t waiter = pthread_self();
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Aimed at the waiting thread; a signal sent to the whole process could be delivered to the
      // peer thread and interrupt nothing. The pause before it gives the receive time to block,
      // and the byte follows only later.
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      long sent = 0;
      _KivTCPIPSend(&server_, "x", 1, &sent);
    });
    char buffer[4];
    long count = 0;
    EXPECT_EQ(0, _KivTCPIPRecv(&client_, buffer, sizeof buffer, &count));
    peer.join();
    EXPECT_EQ(1, count);
    _KivTCPIPClose(&client_);
    _KivTCPIPClose(&server_);
    _KivTCPIPClose(&listener_);
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

struct IdleProbe {
  int calls = 0;
  long stopAt = 0;  // call number that answers a stop code, 0 never
  long stopCode = 0;
  static void callback(void *argument, long *stop) {
    auto *self = static_cast<IdleProbe *>(argument);
    EXPECT_EQ(0, *stop);
    // Counting happens before the comparison, so the first call has number 1 and a stopAt of 0
    // never matches. Leaving *stop at 0 lets the wait go on.
    if (++self->calls == self->stopAt) *stop = self->stopCode;
  }
};

TEST_F(TcpipTest, PeekStopsWithTheIdleCallbacksCode) {
  connectPair(-1);
  IdleProbe probe;
  probe.stopAt = 1;
  probe.stopCode = 0x4242;
  ASSERT_EQ(0, _KivTCPIPSetIdle(&client_, &IdleProbe::callback, &probe));
  // The peer has sent nothing, so the single slice ends unready. The callback is asked even with a
  // time of 0, and its code becomes the result in place of the time-out code.
  EXPECT_EQ(0x4242, svSocketPeek(&client_, 0, 1));
  EXPECT_EQ(1, probe.calls);
  // Ready at once: no slice ends unready, the callback is not called.
  EXPECT_EQ(0, svSocketPeek(&client_, 0, 0));
  EXPECT_EQ(1, probe.calls);
  EXPECT_EQ(KIV_TCPIP_BAD_ARGUMENT, svSocketPeek(nullptr, 0, 1));
}

TEST_F(TcpipTest, WaitsAreSlicedOnlyWithAnIdleCallback) {
  connectPair(-1);
  // Without a callback a wait is one slice; three seconds with one are two (2 + 1).
  log_.clear();
  EXPECT_EQ(KIV_TCPIP_READ_TIMEOUT, svSocketPeek(&client_, 1, 1));
  EXPECT_EQ(1, log_.countLevel(3)) << log_.dump();
  IdleProbe probe;
  _KivTCPIPSetIdle(&client_, &IdleProbe::callback, &probe);
  log_.clear();
  // The probe never stops the wait. Each unready slice logs one level 3 line and calls it once,
  // the last slice included, before the time-out is returned.
  EXPECT_EQ(KIV_TCPIP_READ_TIMEOUT, svSocketPeek(&client_, 3, 1));
  EXPECT_EQ(2, probe.calls);
  EXPECT_EQ(2, log_.countLevel(3)) << log_.dump();
}

// Fills the listener's backlog so that a further connect stays in progress.
// Answers false when the system accepted every connection anyway.
bool stallListener(unsigned short port, std::vector<int> &fillers) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(kLoopback);
  for (int i = 0; i < 32; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // Stored before connecting, so the caller can close each socket whichever way this function
    // returns.
    fillers.push_back(s);
    connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    pollfd p{s, POLLOUT, 0};
    // A connection that completes becomes writable at once on the loopback. Nothing within 300 ms
    // means it is still in progress, so the backlog is full and the next connect will stall as
    // well.
    if (poll(&p, 1, 300) == 0) return true;
  }
  return false;
}

TEST_F(TcpipTest, ConnectInProgressTimesOutOrStopsThroughTheIdleCallback) {
  unsigned short port = listen();
  std::vector<int> fillers;
  bool stalled = stallListener(port, fillers);
  if (stalled) {
    log_.clear();
    // With a time-out of 0 a connect still in progress is given up after one look, and logged as
    // timed out and not as refused.
    EXPECT_EQ(KIV_TCPIP_CONNECT_FAILED,
              _KivTCPIPConnect(context_, "127.0.0.1", port, 0, -1, 0, &client_));
    EXPECT_EQ(-1, client_.socket);
    EXPECT_EQ(1, log_.count(1, "Connect call failure: (_KIV_ETIMEDOUT) - WIN32 Specific"))
        << log_.dump();

    // The context's idle callback serves a connect that names none.
    IdleProbe probe;
    probe.stopAt = 1;
    probe.stopCode = 0x5151;
    ASSERT_EQ(0, _KivTCPIPSetContextIdle(context_, &IdleProbe::callback, &probe));
    EXPECT_EQ(0x5151, _KivTCPIPConnect(context_, "127.0.0.1", port, 0, -1, 0, &client_));
    EXPECT_EQ(-1, client_.socket);
    EXPECT_EQ(1, probe.calls);
    // The context holds the address of the local probe, so the callback is removed before the
    // probe goes out of scope.
    _KivTCPIPSetContextIdle(context_, nullptr, nullptr);

    IdleProbe own;
    own.stopAt = 1;
    own.stopCode = 0x6161;
    // The context has no callback any more, so the call counted here comes from the pair passed
    // with this connect.
    EXPECT_EQ(0x6161, _KivTCPIPConnectEx(context_, "127.0.0.1", port, 0, -1, 0, &client_,
                                         &IdleProbe::callback, &own));
    EXPECT_EQ(1, own.calls);
  }
  for (int s : fillers) close(s);
  // Skipping returns from the test, so the filler sockets have to be closed before it.
  if (!stalled) GTEST_SKIP() << "the backlog never filled";
}

TEST_F(TcpipTest, DatagramsGoBothWays) {
  _KIV_TCP_CONNBLK receiver;
  ASSERT_EQ(0, _KivTCPIPListen(context_, 0, nullptr, &receiver, 1));
  EXPECT_EQ(1, receiver.datagram);
  EXPECT_EQ(kLoopback, receiver.address);
  unsigned short port = 0;
  ASSERT_EQ(0, _KivTCPIPLocalAddress(&receiver, nullptr, &port));

  _KIV_TCP_CONNBLK sender;
  ASSERT_EQ(0, _KivTCPIPConnect(context_, "127.0.0.1", port, 0, 2, 1, &sender));
  EXPECT_EQ(1, sender.datagram);
  long count = 0;
  // No destination is given: the sender was connected to the receiver's port, and the datagram
  // goes there.
  ASSERT_EQ(0, _KivTCPIPSendTo(&sender, nullptr, "ping", 4, &count));
  EXPECT_EQ(4, count);

  char buffer[16];
  KivTcpSocketAddress from;
  // The receiver is not connected to anyone, so the address filled in here is what makes the reply
  // possible. It is in network order and is handed back unchanged.
  ASSERT_EQ(0, _KivTCPIPRecvFrom(&receiver, buffer, sizeof buffer, &count, &from));
  EXPECT_EQ(4, count);
  EXPECT_EQ(0, std::memcmp(buffer, "ping", 4));
  EXPECT_EQ(AF_INET, from.family);
  EXPECT_EQ(htonl(kLoopback), from.address);

  // Back to the sender's address; a datagram record's receive-all is one receive.
  ASSERT_EQ(0, _KivTCPIPSendTo(&receiver, &from, "pong!", 5, &count));
  ASSERT_EQ(0, _KivTCPIPRecvAll(&sender, buffer, sizeof buffer, &count));
  EXPECT_EQ(5, count);
  EXPECT_EQ(0, std::memcmp(buffer, "pong!", 5));
  _KivTCPIPClose(&sender);
  _KivTCPIPClose(&receiver);
}

TEST_F(TcpipTest, NonBlockingModeIsRecordedAndReceivesStillWait) {
  connectPair(-1);
  EXPECT_EQ(KIV_TCPIP_NO_CONTEXT, _KivTCPIPSetNonBlocking(0, nullptr, &client_, 1));
  ASSERT_EQ(0, _KivTCPIPSetNonBlocking(context_, nullptr, &client_, 1));
  EXPECT_EQ(1, client_.nonBlocking);
  EXPECT_NE(0, fcntl(client_.socket, F_GETFL) & O_NONBLOCK);
  // Passing both records switches listener and client in one call; the null before it left the
  // listener out.
  ASSERT_EQ(0, _KivTCPIPSetNonBlocking(context_, &listener_, &client_, 1));
  EXPECT_EQ(1, listener_.nonBlocking);

  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    long sent = 0;
    _KivTCPIPSend(&server_, "late", 4, &sent);
  });
  char buffer[8];
  long count = 0;
  // A plain receive on this socket would fail at once for lack of data. The layer waits for
  // readiness itself, without limit for a time-out of -1, and so gets the text sent 50 ms later.
  EXPECT_EQ(0, _KivTCPIPRecvAll(&client_, buffer, 4, &count));
  peer.join();
  EXPECT_EQ(4, count);
}

}  // namespace
